#pragma once
// A runtime on virtual clocks, with helpers to build scenes in code and step frames.

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testing_support {

class RuntimeTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  explicit RuntimeTest(platform::RunMode mode = platform::RunMode::Play) : runtime_(MakeOptions(mode)) {}

  platform::RuntimeOptions MakeOptions(platform::RunMode mode) {
    platform::RuntimeOptions o;
    o.mode = mode;
    o.seed = 1234;
    o.wallClock = &wall_;
    return o;
  }

  /// One frame of `dt` real seconds; the wall clock moves with it.
  void Frame(float dt = kFrame) {
    wall_.AdvanceSeconds(dt);
    runtime_.Tick(dt);
  }
  void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  /// Frames until `seconds` of real time have passed.
  void RunFor(float seconds, float dt = kFrame) {
    const double end = runtime_.Time().unscaledTime + seconds - 1e-6;
    while (runtime_.Time().unscaledTime < end) Frame(dt);
  }

  /// Registers `builder` as the scene `name` (replacing an earlier one) and loads it now.
  platform::Scene& Load(const std::string& name, platform::SceneBuilder builder) {
    runtime_.Catalog().Set(name, std::move(builder));
    return runtime_.LoadSceneNow(name);
  }

  // Declared before the runtime so they outlive the scenes that write to them: the
  // runtime's destruction still runs OnDisabled/OnDestroyed and ends routines.
  std::vector<std::string> journal_;
  platform::ManualWallClock wall_;
  platform::log::LogCapture log_;
  platform::Runtime runtime_;
};

}  // namespace testing_support
