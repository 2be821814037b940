// The game's ads options: what the command line makes of the simulated network's knobs,
// the defaults of the window and of headless runs, and the values it refuses.

#include "app/ads_options.h"

#include "ads/ads_manager.h"
#include "core/delay_handler.h"
#include "platform/runtime/runtime.h"

#include <CLI/CLI.hpp>
#include <gmock/gmock.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Templates::Ads::LoadFailureKind;
using Templates::Ads::RewardedEventOrder;

// CLI11 pops arguments off the back of the vector, so {"--ads-fill", "0.25"} has to arrive as
// {"0.25", "--ads-fill"}. The options write into `choice` while parsing, so it must outlive
// `app.parse`. A refused value leaves as CLI::ParseError, which BadValuesAreRefused relies on.
shearball::AdsChoice Parse(std::vector<std::string> args) {
  shearball::AdsChoice choice;
  CLI::App app;
  shearball::AddAdsOptions(app, choice);
  std::reverse(args.begin(), args.end());  // CLI11 takes them last first
  app.parse(args);
  return choice;
}

TEST(AdsOptions, DefaultsAreASimulatedNetworkSeededHeadlessThatClosesItselfOnlyHeadless) {
  const shearball::AdsChoice c = Parse({});
  EXPECT_EQ(c.network, "simulated");
  const auto headless = shearball::SimulatedConfig(c, std::nullopt, /*headless=*/true);
  EXPECT_EQ(headless.seed, 1u);
  EXPECT_FLOAT_EQ(headless.autoCloseSeconds, 1.0f);
  EXPECT_EQ(headless.order, RewardedEventOrder::RewardThenClose);
  EXPECT_FLOAT_EQ(shearball::SimulatedConfig(c, std::nullopt, /*headless=*/false).autoCloseSeconds, -1.0f)
      << "in the window the player closes the video";
  // No --ads-seed was given, so the game's seed of 42 takes the place of the fallback 1 checked
  // above.
  EXPECT_EQ(shearball::SimulatedConfig(c, 42, true).seed, 42u) << "the game's --seed";
}

// The game seed 5 and headless mode are passed in to compete with the command line: --ads-seed 9
// wins over 5, and an auto-close of -1 wins over the headless default of one second.
TEST(AdsOptions, KnobsReachTheNetwork) {
  const auto c = shearball::SimulatedConfig(
      Parse({"--ads-seed", "9", "--ads-fill", "0.25", "--ads-latency", "0.1,3", "--ads-failures", "timeout,offline",
             "--ads-show-fail", "0.5", "--ads-video", "7", "--ads-order", "close-reward", "--ads-expiry", "30",
             "--ads-auto-close", "-1"}),
      5, true);
  EXPECT_EQ(c.seed, 9u);
  EXPECT_FLOAT_EQ(c.fillRate, 0.25f);
  EXPECT_FLOAT_EQ(c.latencyMin, 0.1f);
  EXPECT_FLOAT_EQ(c.latencyMax, 3.0f);
  EXPECT_THAT(c.failureKinds, testing::ElementsAre(LoadFailureKind::Timeout, LoadFailureKind::Offline));
  EXPECT_FLOAT_EQ(c.showFailRate, 0.5f);
  EXPECT_FLOAT_EQ(c.videoSeconds, 7.0f);
  EXPECT_EQ(c.order, RewardedEventOrder::CloseThenReward);
  EXPECT_FLOAT_EQ(c.expirySeconds, 30.0f);
  EXPECT_FLOAT_EQ(c.autoCloseSeconds, -1.0f);
  // A single latency sets both ends of the range, so 0.7 is a fixed delay where "0.1,3" gave 0.1
  // to 3.
  const auto fixed = shearball::SimulatedConfig(Parse({"--ads-latency", "0.7"}), 5, true);
  EXPECT_FLOAT_EQ(fixed.latencyMin, 0.7f);
  EXPECT_FLOAT_EQ(fixed.latencyMax, 0.7f);
}

TEST(AdsOptions, BadValuesAreRefused) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--ads", "real"}, {"--ads-fill", "2"}, {"--ads-order", "sometimes"}, {"--ads-failures", "no-fill,lost"},
           {"--ads-video", "0"}, {"--ads-latency", "1,2,3"}}) {
    EXPECT_THROW(Parse(args), CLI::ParseError) << args[0] << " " << args[1];
  }
  // Both numbers of "3,1" parse, so Parse succeeds; the minimum above the maximum is refused one
  // step later, by SimulatedConfig, with a different exception type.
  EXPECT_THROW(shearball::SimulatedConfig(Parse({"--ads-latency", "3,1"}), 5, true), std::invalid_argument);
}

TEST(AdsOptions, TheChosenNetworkIsTheOneTheAdsManagerRunsOver) {
  for (const char* network : {"dummy", "simulated"}) {
    // Declared before the runtime, which is given a pointer to it, so that it is destroyed after
    // the runtime.
    platform::ManualWallClock wall;
    platform::RuntimeOptions o;
    o.wallClock = &wall;
    platform::Runtime runtime(o);
    // The network is chosen before the scene is loaded, because loading is what creates the
    // AdsManager that runs over it.
    shearball::InstallAds(runtime, Parse({"--ads", network}), 1, true);
    runtime.Catalog().Set("First", [](platform::Scene& s) {
      s.CreateObject("Services").AddComponent<Templates::DelayHandler>();
      s.CreateObject("Ads").AddComponent<Templates::Ads::AdsManager>();
    });
    runtime.LoadSceneNow("First");
    const auto& impl = Templates::Ads::AdsManager::Instance().Impl();
    // Comparing each cast with the name tests both directions: the chosen class is there and the
    // other one is not.
    EXPECT_EQ(dynamic_cast<const Templates::Ads::SimulatedAdsNetwork*>(&impl) != nullptr,
              std::string(network) == "simulated")
        << network;
    EXPECT_EQ(dynamic_cast<const Templates::Ads::AdsDummyImpl*>(&impl) != nullptr, std::string(network) == "dummy")
        << network;
  }
}

}  // namespace
