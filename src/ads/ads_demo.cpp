/*
 * Keeps one reward screen cycling in a scene assembled by code. RewardDemo gives the panel its
 * OnClosed as close handler, and OnClosed asks DelayHandler to call Open again, so each showing
 * leads to the next and nothing polls. BuildAdsDemoScene must therefore provide a DelayHandler and
 * a panel, and around them it sets up the wallet, the ads manager and the coin counter, pool and
 * flight. The order of the canvas children decides what covers what, later ones lying on top.
 */
#include "ads/ads_demo.h"

#include "ads/ads_manager.h"
#include "ads/reward_multiplier/multiplier_screen.h"
#include "core/delay_handler.h"
#include "economy/coin_animator.h"
#include "economy/currency_viewer.h"
#include "economy/player_wallet.h"
#include "platform/ui/building_blocks.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "pooling/object_pooler.h"

namespace Templates::Ads {

SHEARBALL_COMPONENT(Templates::Ads::RewardDemo)

void RewardDemo::VisitFields(platform::FieldVisitor& v) {
  v.Field("panel", panel);
  v.Field("reward", reward, platform::Range{0, 1000000});
  v.Field("reopenDelay", reopenDelay, platform::Range{0.0f, 3600.0f});
}

void RewardDemo::OnStart() { Open(); }

void RewardDemo::Open() {
  RewardMultiplierPanel* p = panel.Get();
  // Without a panel the cycle ends here: no showing is counted and no later call is scheduled.
  if (!p) return;
  ++showings_;
  p->ShowPanel(reward, platform::Delegate<>::Bind<&RewardDemo::OnClosed>(this));
}

void RewardDemo::OnClosed() {
  DelayHandler::Instance().DelayedCallRoutine(reopenDelay, platform::Delegate<>::Bind<&RewardDemo::Open>(this));
}

void BuildAdsDemoScene(platform::Scene& scene) {
  using platform::Color;
  using platform::SceneObject;
  namespace ui = platform::ui;
  using platform::ui::PlaceRect;

  SceneObject& services = scene.CreateObject("Services");
  services.AddComponent<DelayHandler>();
  services.AddComponent<PlayerWallet>();
  // On a root object of its own, since the manager keeps its whole object across scene loads and
  // would take neighbouring components along. The two values below may be set after AddComponent
  // because OnCreated reads neither.
  AdsManager& ads = scene.CreateObject("Ads").AddComponent<AdsManager>();
  ads.interFreezeTime = 30.0f;
  ads.minLevelToShowInter = 3;

  SceneObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<platform::ui::Canvas>();
  SceneObject& backdrop = scene.CreateObject("Backdrop", &canvas.GetTransform());
  PlaceRect(backdrop, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  backdrop.AddComponent<platform::ui::Image>().color = Color::FromBytes(92, 150, 210);

  // The coin counter at the top, where earned coins fly to.
  SceneObject& counter = scene.CreateObject("CoinCounter", &canvas.GetTransform());
  PlaceRect(counter, {1, 1}, {1, 1}, {1, 1}, {-40, -40}, {330, 110});
  ui::AddImage(counter, "rounded", Color{0, 0, 0, 0.35f}, /*catchesPointer=*/true);
  auto& viewer = counter.AddComponent<UI::CurrencyViewer>();
  SceneObject& coinPicture = scene.CreateObject("Coin", &counter.GetTransform());
  PlaceRect(coinPicture, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {60, 0}, {80, 80});
  ui::AddImage(coinPicture, "circle", Color::FromBytes(255, 200, 40), /*catchesPointer=*/true);
  viewer._coinImage = &coinPicture;
  SceneObject& coinsText = scene.CreateObject("Amount", &counter.GetTransform());
  // The text spans the counter less 120 in width, 330 - 120 = 210, with its centre moved 50 to the
  // right. It so covers 110 to 320 from the left edge, clear of the coin picture at 20 to 100.
  PlaceRect(coinsText, {0, 0}, {1, 1}, {0.5f, 0.5f}, {50, 0}, {-120, 0});
  viewer._coinsText = &ui::AddText(coinsText, "", 60);

  // The coin flight: a pool of coin pictures, flown by the animator over the screens.
  // The template itself is active (its copies are made like it) under a hidden holder.
  SceneObject& templates = scene.CreateObject("Templates", &canvas.GetTransform());
  templates.SetActive(false);
  SceneObject& coinTemplate = scene.CreateObject(UI::CoinAnimator::PoolCoinUI, &templates.GetTransform());
  PlaceRect(coinTemplate, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {72, 72});
  ui::AddImage(coinTemplate, "circle", Color::FromBytes(255, 206, 64));
  auto pool = std::make_shared<ObjectPooling::Pool>();
  pool->templateObject = &coinTemplate;
  SceneObject& pooler = scene.CreateObject("Pooler", &canvas.GetTransform());
  pooler.AddComponent<ObjectPooling::ObjectPooler>().pools.emplace_back(pool);

  auto& panel = BuildRewardMultiplierScreen(scene, canvas);
  // Over the screen: the flying coins.
  SceneObject& flight = scene.CreateObject("CoinFlight", &canvas.GetTransform());
  PlaceRect(flight, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  flight.AddComponent<UI::CoinAnimator>();
  // The counter stays over the screen so the coins are seen landing.
  counter.GetTransform().SetAsLastSibling();

  // The panel may be set after AddComponent because Open first runs from OnStart.
  scene.CreateObject("Demo").AddComponent<RewardDemo>().panel = &panel;
}

}  // namespace Templates::Ads
