/*
 * Turns the ads command-line options into an installed ads implementation, in two stages.
 * `AddAdsOptions` binds the options to an `AdsChoice`: plain numeric knobs go straight into its
 * `config`, while names, lists and values whose default depends on the run are kept as given.
 * After the parse, `InstallAds` picks the network and, for the simulated one, has
 * `SimulatedConfig` settle those remaining values and validate the result. What it installs is a
 * callback that builds the network over the manager it is handed.
 */
#include "app/ads_options.h"

#include "ads/ads_manager.h"

#include <CLI/CLI.hpp>

#include <random>
#include <stdexcept>

namespace shearball {

using Templates::Ads::SimulatedAdsConfig;

// CLI11 keeps references to the fields of `c` and fills them during the parse, so `c` must stay
// alive and in place until `app` has been parsed.
void AddAdsOptions(CLI::App& app, AdsChoice& c) {
  const char* group = "Ads (the simulated network's knobs)";
  app.add_option("--ads", c.network, "Ads network: simulated (shows a video you can watch for the reward) or dummy "
                                     "(every ad available, nothing shown, no outcome)")
      ->check(CLI::IsMember({"simulated", "dummy"}))
      ->capture_default_str();
  app.add_option("--ads-seed", c.seed, "Seed of the simulated network (default: --seed; headless 1)")->group(group);
  app.add_option("--ads-fill", c.config.fillRate, "Chance (0..1) that an ad load fills")
      ->check(CLI::Range(0.0f, 1.0f))
      ->capture_default_str()
      ->group(group);
  // The range check sees one value at a time, so `2,0.5` passes here; the order of the pair is
  // left to `Validate`.
  app.add_option("--ads-latency", c.latency, "Seconds from a load to its answer: one value, or MIN,MAX (default 0.5,2)")
      ->delimiter(',')
      ->expected(1, 2)
      ->check(CLI::Range(0.0f, 60.0f))
      ->group(group);
  app.add_option("--ads-failures", c.failures, "How failing loads fail, a comma list: no-fill, timeout, offline")
      ->delimiter(',')
      ->check(CLI::IsMember({"no-fill", "timeout", "offline"}))
      ->group(group);
  app.add_option("--ads-show-fail", c.config.showFailRate, "Chance (0..1) that a show of a loaded ad fails")
      ->check(CLI::Range(0.0f, 1.0f))
      ->capture_default_str()
      ->group(group);
  app.add_option("--ads-video", c.config.videoSeconds, "Length of the rewarded video, seconds")
      ->check(CLI::Range(0.5f, 120.0f))
      ->capture_default_str()
      ->group(group);
  app.add_option("--ads-order", c.order,
                 "Events of a watched video: reward-close (both at its close), reward-at-end (the reward while it is "
                 "still shown), close-reward (pays as a discard), close-only, or mixed")
      ->check(CLI::IsMember({"reward-close", "reward-at-end", "close-reward", "close-only", "mixed"}))
      ->capture_default_str()
      ->group(group);
  app.add_option("--ads-expiry", c.config.expirySeconds, "A loaded ad goes stale after this many seconds (0: never)")
      ->check(CLI::Range(0.0f, 3600.0f))
      ->capture_default_str()
      ->group(group);
  app.add_option("--ads-auto-close", c.autoClose,
                 "A finished ad closes itself after this many seconds; -1: it waits for the close button "
                 "(default: 1 headless, -1 in the window)")
      ->check(CLI::Range(-1.0f, 600.0f))
      ->group(group);
}

SimulatedAdsConfig SimulatedConfig(const AdsChoice& choice, std::optional<uint64_t> gameSeed, bool headless) {
  SimulatedAdsConfig config = choice.config;
  // Tests presence, not value, so an explicit seed of 0 counts as given.
  if (choice.seed) {
    config.seed = *choice.seed;
  } else if (gameSeed) {
    config.seed = *gameSeed;
  } else {
    config.seed = headless ? 1 : std::random_device{}();
  }
  // With no `--ads-latency` the list is empty and the config keeps its own range; a single `1`
  // gives min = max = 1.
  if (choice.latency.size() == 1) {
    config.latencyMin = config.latencyMax = choice.latency[0];
  } else if (choice.latency.size() == 2) {
    config.latencyMin = choice.latency[0];
    config.latencyMax = choice.latency[1];
  }
  const auto order = Templates::Ads::ParseOrder(choice.order);
  if (!order) throw std::invalid_argument("--ads-order: unknown event order '" + choice.order + "'");
  config.order = *order;
  // The config starts with a default kind, which must go first: otherwise `timeout,offline` would
  // also fail with no-fill.
  config.failureKinds.clear();
  for (const std::string& name : choice.failures) {
    const auto kind = Templates::Ads::ParseFailureKind(name);
    if (!kind) throw std::invalid_argument("--ads-failures: unknown failure kind '" + name + "'");
    config.failureKinds.push_back(*kind);
  }
  config.autoCloseSeconds = choice.autoClose.value_or(headless ? 1.0f : -1.0f);
  config.Validate();
  return config;
}

void InstallAds(platform::Runtime& runtime, const AdsChoice& choice, std::optional<uint64_t> gameSeed, bool headless) {
  auto& factory = runtime.Service<Templates::Ads::AdsImplFactory>();
  if (choice.network == "dummy") {
    // Returns before `SimulatedConfig`, so the simulated knobs are neither settled nor validated
    // for the dummy.
    factory.Set(nullptr);
    return;
  }
  if (choice.network != "simulated") throw std::invalid_argument("--ads: unknown ads network '" + choice.network + "'");
  // Worked out here rather than in the callback, so a bad knob throws at installation. The
  // callback holds its own copy and needs nothing from `choice` later; each network it builds
  // starts from the same seed.
  const SimulatedAdsConfig config = SimulatedConfig(choice, gameSeed, headless);
  factory.Set([config](Templates::Ads::AdsManager& manager) -> std::unique_ptr<Templates::Ads::IAdsImpl> {
    return std::make_unique<Templates::Ads::SimulatedAdsNetwork>(manager.GetSceneObject(), config);
  });
}

}  // namespace shearball
