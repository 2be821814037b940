/*
 * Collects function pointers in a list created on first use, so static initialisers can register
 * in any order, then runs them once, in registration order.
 */
#include "platform/runtime/startup.h"

#include <mutex>
#include <vector>

namespace platform {
namespace {
std::vector<void (*)()>& Hooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}
}  // namespace

namespace detail {
bool RegisterStartupHook(void (*hook)()) {
  Hooks().push_back(hook);
  return true;
}
}  // namespace detail

void RunStartupHooks() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (auto* hook : Hooks()) hook();
  });
}

}  // namespace platform
