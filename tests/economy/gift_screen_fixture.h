#pragma once
// A level scene with the gift progress screen as the level builder makes it, over the
// scene's economy services and an ads manager whose network the test drives by hand.

#include "economy/gift_screen/gift_screen.h"

#include "ads/ads_fixture.h"
#include "ads/ui_helpers.h"
#include "items_fixture.h"

#include "core/delay_handler.h"

#include <memory>
#include <string>
#include <vector>

namespace items_test {

using Templates::Ads::AdsImplFactory;
using Templates::Ads::AdsManager;
using Templates::Ads::IAdsImpl;
using Templates::Ads::RewardedPanel;
using Templates::ItemSystems::GiftSystem::UI::GiftProgressUpdatePanel;
using Templates::ItemSystems::GiftSystem::UI::NextGiftProgressBar;

class GiftScreenTest : public ItemsTest {
 public:  // the case tables drive the fixture from outside
  GiftScreenTest() {
    runtime_.Service<AdsImplFactory>().Set([this](AdsManager&) -> std::unique_ptr<IAdsImpl> {
      auto ads = std::make_unique<ads_test::ScriptedAds>(calls_);
      ads_ = ads.get();
      return ads;
    });
  }

  /// Loads a level scene with the services, the delayed calls, the ads manager and the
  /// gift screen, and runs its first frame. `extra` adds to the scene.
  void LoadScreen(const std::function<void(platform::Scene&, platform::SceneObject& canvas)>& extra = {}) {
    Load("Level", [this, extra](platform::Scene& s) {
      platform::SceneObject& services = s.CreateObject("Services");
      services.AddComponent<Templates::DelayHandler>();
      Templates::ItemSystems::AddEconomyServices(services, *setup_);
      s.CreateObject("Ads").AddComponent<AdsManager>();
      platform::SceneObject& canvas = ads_test::MakeCanvas(s);
      panel_ = &Templates::ItemSystems::GiftSystem::UI::BuildGiftProgressScreen(s, canvas);
      if (extra) extra(s, canvas);
    });
    Frame();
  }

  /// Shows the screen as the after-win chain does; `closed_` counts the closing callback.
  void Show() {
    panel_->ShowPanel([this] { ++closed_; });
  }

  bool ScreenShown() const { return panel_->GetSceneObject().ActiveInHierarchy(); }
  static bool Shown(const RewardedPanel* offer) { return offer && offer->GetSceneObject().ActiveInHierarchy(); }
  RewardedPanel& Boost() { return *panel_->_boostPanel; }
  RewardedPanel& Unlock() { return *panel_->_unlockPanel; }
  NextGiftProgressBar& Bar() { return *panel_->_nextGiftProgress; }
  std::string Percent() { return Bar().progressText->text; }

  /// A click on `button` through the UI, as a player makes it (two frames).
  void Click(platform::ui::Button& button) {
    ads_test::ClickOn(button.GetSceneObject(), [this] { Frame(); });
  }
  /// Accepts the offer: its get-reward button.
  void Watch(RewardedPanel& offer) { Click(*offer.getRewardButton); }
  /// Declines the offer: its no-thanks button, once it shows.
  void Decline(RewardedPanel& offer) {
    RunFor(offer.showDelay + 0.05f);
    ASSERT_TRUE(offer.noThanksButton->GetSceneObject().ActiveInHierarchy());
    Click(*offer.noThanksButton);
  }

  /// How often the network was asked to show a video for `placement`.
  int Shows(const std::string& placement) const {
    int n = 0;
    for (const auto& c : calls_) n += c == "ShowRewardedVideo " + placement;
    return n;
  }

  std::vector<std::string> calls_;
  ads_test::ScriptedAds* ads_ = nullptr;
  GiftProgressUpdatePanel* panel_ = nullptr;
  int closed_ = 0;
};

}  // namespace items_test
