#pragma once
/// What `settings_kill_child` writes, shared with the test that checks it after SIGKILL.
///
/// The child is started as `settings_kill_child <folder> <round>`. For write i = 0, 1, ...
/// it stores `KillChildValue(round, i)` under `KillChildKey(round, i)`, then sets
/// `KillChildCounterKey(round)` to i, and only then prints "i\n" (flushed) on stdout.

#include "platform/settings/settings.h"

#include <fmt/format.h>

#include <string>

namespace platform::settings_test {

/// The child stops by itself after this many writes (the test kills it long before).
inline constexpr int kKillChildMaxWrites = 100000;

inline std::string KillChildKey(int round, int i) { return fmt::format("round-{}/key-{}", round, i); }
inline std::string KillChildCounterKey(int round) { return fmt::format("round-{}/counter", round); }

/// Cycles through the three types so each kind of write is interrupted somewhere.
inline Settings::Value KillChildValue(int round, int i) {
  switch (i % 3) {
    case 0: return int32_t{round * 100000 + i};
    case 1: return static_cast<float>(i) * 0.25f + static_cast<float>(round);
    default: return fmt::format("round {} write {} \u2713", round, i);
  }
}

}  // namespace platform::settings_test
