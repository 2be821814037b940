/*
 * Turns a button press into a request for a rewarded video, and that video's payout into coins for
 * the player. On creation the press handler is hooked to the button. A press registers the payout
 * handler with the ads manager and then asks for the video; when the reward comes, the payout
 * handler tries the coin flight and credits the wallet.
 */
#include "shop_ui/get_money_for_video.h"

#include "ads/ads_manager.h"
#include "ads/rewarded_video_placement.h"
#include "economy/coin_animator.h"
#include "economy/currency_viewer.h"
#include "economy/player_wallet.h"
#include "platform/log/log.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace Templates::ItemSystems::ShopSystem::UI {

SHEARBALL_COMPONENT(Templates::ItemSystems::ShopSystem::UI::GetMoneyForVideo)

void GetMoneyForVideo::VisitFields(platform::FieldVisitor& v) {
  v.Field("_moneyAmount", _moneyAmount, platform::Range{0, 1000000});
  v.Field("button", button);
  v.Field("coinsMoveFrom", coinsMoveFrom);
}

std::string GetMoneyForVideo::Describe() const {
  return Type().name + " on '" + GetSceneObject().GetName().Str() + "'";
}

void GetMoneyForVideo::OnCreated() {
  if (platform::ui::Button* b = button.Get())
    b->onClick.Add(platform::Delegate<>::Bind<&GetMoneyForVideo::TryGetMoneyForVideo>(this));
}

void GetMoneyForVideo::TryGetMoneyForVideo() {
  if (!Ads::AdsManager::Exists()) {
    platform::log::Warning("{}: no ads manager runs, so no video can be shown", Describe());
    return;
  }
  Ads::AdsManager& ads = Ads::AdsManager::Instance();
  // One payout handler however many presses come before the outcome: one video, one payment.
  const auto paid = platform::Delegate<>::Bind<&GetMoneyForVideo::OnVideoRewarded>(this);
  ads.onRewardedAdRewarded.Remove(paid);
  ads.onRewardedAdRewarded.Add(paid);
  // The payout handler is already registered at this point, so a reward raised during this call
  // would reach it too.
  ads.ShowRewardedAd(std::string(Ads::PlacementName(Ads::RewardedVideoPlacement::Shop_Coins)));
}

void GetMoneyForVideo::OnVideoRewarded() {
  // A missing start object and any std::exception from the flight code end in the same warning,
  // and control then goes on to the payment below the catch.
  try {
    platform::SceneObject* from = coinsMoveFrom.Get();
    if (!from) throw std::invalid_argument("the field 'coinsMoveFrom' names no object");
    Templates::UI::CoinAnimator::Instance().SpawnMovingCoins(from->GetTransform(),
                                                             Templates::UI::CurrencyViewer::Instance().CoinImage());
  } catch (const std::exception& e) {
    platform::log::Warning("{}: no coin flight: {}", Describe(), e.what());
  }
  PlayerWallet::Instance().IncreaseCurrency("Coin", _moneyAmount);
}

}  // namespace Templates::ItemSystems::ShopSystem::UI
