/*
 * Words the warnings for stored settings that a typed read could not use as they stand. Both
 * report functions first ask the store whether this is the key's first report and return silently
 * if it is not.
 */
#include "core/prefs_property.h"

#include "platform/log/log.h"

#include <cmath>
#include <variant>

namespace Templates::detail {

namespace {
std::string Describe(const platform::Settings::Value& held) {
  if (const int32_t* i = std::get_if<int32_t>(&held)) return fmt::format("the integer {}", *i);
  if (const float* f = std::get_if<float>(&held)) {
    // The store reads SQL NULL back as a NaN float.
    return std::isnan(*f) ? std::string("NULL") : fmt::format("the float {}", *f);
  }
  // `std::get` throws for a type not handled here, so a further type in `Value` needs its own
  // branch above.
  std::string text = std::get<std::string>(held);
  // A text of 40 bytes stays whole; one of 41 becomes 37 bytes and three dots, again 40.
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';  // one log line
  return fmt::format("the text \"{}\"", text);
}
}  // namespace

void ReportUnusableSetting(platform::Settings& store, std::string_view key, const platform::Settings::Value& held,
                           std::string_view wanted, std::string_view readsAs) {
  // Tested before `Describe` runs, so repeated reads of the same bad key build no text.
  if (!store.FirstReportFor(key)) return;
  platform::log::Warning("stored setting '{}' holds {}, not {}; it reads as {} until it is written again", key,
                         Describe(held), wanted, readsAs);
}

void ReportSettingOutOfRange(platform::Settings& store, std::string_view key, int32_t held,
                             platform::Range<int32_t> range, int32_t readsAs) {
  if (!store.FirstReportFor(key)) return;
  platform::log::Warning("stored setting '{}' holds {}, outside {}..{}; it reads as {} until it is written again", key,
                         held, range.min, range.max, readsAs);
}

}  // namespace Templates::detail
