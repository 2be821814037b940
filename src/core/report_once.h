#pragma once
/// Problems that many components meet alike (a template's thousands of copies missing the
/// same reference) are said once per runtime, not once per component.

#include "platform/runtime/runtime.h"

#include <set>
#include <string>
#include <string_view>

namespace Templates {

class ReportOnce final : public platform::RuntimeService {
 public:
  explicit ReportOnce(platform::Runtime&) {}

  /// True the first time `key` is asked for in `runtime`.
  static bool First(platform::Runtime& runtime, std::string_view key) {
    ReportOnce& said = runtime.Service<ReportOnce>();
    if (said.keys_.count(key) > 0) return false;
    said.keys_.emplace(key);
    return true;
  }

 private:
  std::set<std::string, std::less<>> keys_;
};

}  // namespace Templates
