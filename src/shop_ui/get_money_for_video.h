#pragma once
/// A button that plays a rewarded video and pays a fixed number of coins for it, with a
/// coin flight from the button to the coin counter.
///
/// A click asks the ads manager for a video with the placement "Shop_Coins". When the video
/// pays out, the coins fly from `coinsMoveFrom` to the counter (`CurrencyViewer::CoinImage`)
/// and the wallet is credited with `_moneyAmount` coins; the counter and the shop follow the
/// wallet's change. A video that does not pay out leaves nothing behind (the ads manager
/// drops its handlers after every outcome), and however often the button is pressed while
/// one video is on its way, that video pays once. The flight is decoration: without a coin
/// flight or counter in the scene the coins are still paid (a warning says why none flew).
/// Main thread only.

#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"

#include <cstdint>
#include <string>

namespace Templates::ItemSystems::ShopSystem::UI {

class GetMoneyForVideo final : public platform::Component {
 public:
  // Editor-set.
  int32_t _moneyAmount = 0;  ///< coins paid per rewarded video (0..1000000)
  platform::Ref<platform::ui::Button> button;
  platform::Ref<platform::SceneObject> coinsMoveFrom;  ///< where the paid coins start their flight

  void OnCreated() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void TryGetMoneyForVideo();
  void OnVideoRewarded();
  std::string Describe() const;
};

}  // namespace Templates::ItemSystems::ShopSystem::UI
