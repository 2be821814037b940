// The ads demo scene, played headless over the simulated network the way a player plays it
// in the window: watch the video, see the coins counted, get the offer again.

#include "ads/ads_demo.h"
#include "ads/simulated_ads_network.h"

#include "ads_fixture.h"
#include "ui_helpers.h"

#include "economy/player_wallet.h"

#include <gmock/gmock.h>

namespace ads_test {
namespace {

using Templates::Ads::RewardDemo;
using Templates::Ads::RewardMultiplierPanel;

class AdsDemo : public AdsTest {
 protected:
  /// A network that always fills, answers a load in 0.2 s and never fails a show.
  static Templates::Ads::SimulatedAdsConfig Reliable(float videoSeconds, float autoCloseSeconds) {
    Templates::Ads::SimulatedAdsConfig config;
    config.fillRate = 1.0f;
    config.showFailRate = 0.0f;
    config.latencyMin = config.latencyMax = 0.2f;
    config.videoSeconds = videoSeconds;
    config.autoCloseSeconds = autoCloseSeconds;
    return config;
  }

  void Play(Templates::Ads::SimulatedAdsConfig config) {
    runtime_.Service<AdsImplFactory>().Set([config](AdsManager& m) -> std::unique_ptr<IAdsImpl> {
      return std::make_unique<Templates::Ads::SimulatedAdsNetwork>(m.GetSceneObject(), config);
    });
    Load(Templates::Ads::kAdsDemoScene, Templates::Ads::BuildAdsDemoScene);
    Frame();
    demo_ = runtime_.FindAllActive<RewardDemo>().at(0);
  }
  RewardMultiplierPanel& Panel() const { return *demo_->panel; }
  int32_t Coins() { return Templates::PlayerWallet::Instance().GetCurrencyCurrentValue("Coin"); }
  std::string Counter() {
    return runtime_.ActiveScene()->Find("Canvas")->GetTransform().Find("CoinCounter/Amount")->Owner()
        .GetComponent<platform::ui::Text>()->text;
  }

  RewardDemo* demo_ = nullptr;
};

TEST_F(AdsDemo, WatchingTheVideoPaysTheMultipliedCoinsAndTheOfferComesBack) {
  Play(Reliable(/*videoSeconds=*/2.0f, /*autoCloseSeconds=*/0.5f));
  EXPECT_TRUE(Panel().GetSceneObject().ActiveInHierarchy());
  EXPECT_EQ(Counter(), "0");
  RunFor(2.0f);  // the video has loaded
  ClickOn(Panel().getRewardButton->GetSceneObject(), [this] { Frame(); });
  const int32_t multiplier = Panel().CurrentMultiplierValue();
  RunFor(3.0f);
  EXPECT_EQ(Coins(), 125 * multiplier);
  EXPECT_EQ(Counter(), std::to_string(125 * multiplier));
  RunFor(4.0f);  // closed 2 s after the payout, open again 1.5 s later
  EXPECT_EQ(demo_->Showings(), 2);
  EXPECT_TRUE(Panel().GetSceneObject().ActiveInHierarchy());
}

TEST_F(AdsDemo, TheCoinsFlyFromTheScreenToTheCounter) {
  Play(Reliable(/*videoSeconds=*/1.0f, /*autoCloseSeconds=*/0.0f));
  RunFor(1.0f);
  ClickOn(Panel().getRewardButton->GetSceneObject(), [this] { Frame(); });
  platform::Transform& flight = runtime_.ActiveScene()->Find("Canvas")->GetTransform().Find("CoinFlight")[0];
  const platform::Vector3 target =
      runtime_.ActiveScene()->Find("Canvas")->GetTransform().Find("CoinCounter/Coin")->Position();
  for (int i = 0; i < 120 && flight.ChildCount() == 0; ++i) Frame();
  ASSERT_GT(flight.ChildCount(), 0u) << "no coin left";
  platform::SceneObject& first = flight.Child(0).Owner();
  EXPECT_TRUE(first.ActiveInHierarchy()) << "a pooled coin is shown while it flies";
  const float start = glm::distance(first.GetTransform().Position(), target);
  RunFor(0.4f);
  EXPECT_LT(glm::distance(first.GetTransform().Position(), target), start * 0.8f) << "on its way to the counter";
}

}  // namespace
}  // namespace ads_test
