#pragma once
// The game's ads options: which ads implementation the ads manager runs over (`--ads`) and
// the simulated network's knobs.

#include "ads/simulated_ads_network.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}
namespace platform {
class Runtime;
}

namespace shearball {

struct AdsChoice {
  /// "simulated" (the default, window and headless) or "dummy" (every ad available, none shown).
  std::string network = "simulated";
  /// Seed of the simulated network; none: the game's --seed, else 1 headless and a fresh one
  /// in the window.
  std::optional<uint64_t> seed;
  std::string order = "reward-close";
  std::vector<std::string> failures = {"no-fill"};
  /// One value: a fixed latency; two: the range.
  std::vector<float> latency;
  /// None: the finished ad closes itself after 1 s headless, and waits for the player in the window.
  std::optional<float> autoClose;
  /// The other knobs, at their defaults until an option sets them.
  Templates::Ads::SimulatedAdsConfig config;
};

/// Adds `--ads` and the `--ads-…` knobs to `app`, writing into `choice`.
void AddAdsOptions(CLI::App& app, AdsChoice& choice);

/// The simulated network's knobs for this run; throws `std::invalid_argument` naming a bad one.
Templates::Ads::SimulatedAdsConfig SimulatedConfig(const AdsChoice& choice, std::optional<uint64_t> gameSeed,
                                                   bool headless);

/// Makes the ads managers of `runtime` run over the chosen implementation.
void InstallAds(platform::Runtime& runtime, const AdsChoice& choice, std::optional<uint64_t> gameSeed, bool headless);

}  // namespace shearball
