#pragma once
/// Placement names of rewarded videos: the text reported to the ads service with each show.

#include <cstdint>
#include <string_view>

namespace Templates::Ads {

enum class RewardedVideoPlacement : int32_t {
  CoinMultiplicator = 0,
  Shop_Coins = 1,
};

/// The member's name as text ("CoinMultiplicator", "Shop_Coins"); empty for a value
/// outside the enumeration.
constexpr std::string_view PlacementName(RewardedVideoPlacement placement) {
  switch (placement) {
    case RewardedVideoPlacement::CoinMultiplicator:
      return "CoinMultiplicator";
    case RewardedVideoPlacement::Shop_Coins:
      return "Shop_Coins";
  }
  return {};
}

}  // namespace Templates::Ads
