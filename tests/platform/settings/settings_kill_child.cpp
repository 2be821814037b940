// Child process of the SIGKILL test: writes settings in a loop and reports each write on
// stdout only after the call has returned, so every reported write must survive the kill.

#include "platform/settings/kill_child_protocol.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <variant>

int main(int argc, char** argv) {
  using namespace platform;
  using namespace platform::settings_test;
  if (argc != 3) {
    std::fprintf(stderr, "usage: settings_kill_child <folder> <round>\n");
    return 2;
  }
  try {
    Settings settings(argv[1]);
    const int round = std::atoi(argv[2]);
    for (int i = 0; i < kKillChildMaxWrites; ++i) {
      const Settings::Value value = KillChildValue(round, i);
      const std::string key = KillChildKey(round, i);
      if (const auto* v = std::get_if<int32_t>(&value)) settings.SetInt(key, *v);
      if (const auto* v = std::get_if<float>(&value)) settings.SetFloat(key, *v);
      if (const auto* v = std::get_if<std::string>(&value)) settings.SetString(key, *v);
      settings.SetInt(KillChildCounterKey(round), i);
      // One write(2) of a short line: the parent never sees half a report.
      std::printf("%d\n", i);
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "settings_kill_child: %s\n", e.what());
    return 1;
  }
  return 0;
}
