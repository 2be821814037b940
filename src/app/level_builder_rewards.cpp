#include "app/level_builder_rewards.h"

#include "ads/ads_manager.h"
#include "ads/reward_multiplier/multiplier_screen.h"
#include "economy/coin_animator.h"
#include "economy/currency_viewer.h"
#include "economy/economy_setup.h"
#include "economy/gift_screen/gift_screen.h"
#include "economy/item_looks.h"
#include "gameplay/player/input.h"
#include "level_flow/finish_panels_queue.h"
#include "platform/graphics/renderer.h"
#include "platform/serialization/content_library.h"
#include "platform/ui/building_blocks.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "pooling/object_pooler.h"

#include <stdexcept>

namespace shearball {

namespace {

using platform::Color;
using platform::SceneObject;
namespace ui = platform::ui;
using platform::ui::PlaceRect;

// The ads manager's editor-set values: interstitials rest 30 s after an ad was watched and
// wait for the third level.
constexpr float kInterFreezeSeconds = 30.0f;
constexpr int32_t kMinLevelToShowInter = 3;

void AddAdsManager(platform::Scene& scene) {
  // A root object: the manager keeps it across loads. In a level scene it stands in for the
  // preloader's when the level is played on its own, and removes itself otherwise.
  auto& ads = scene.CreateObject("Ads").AddComponent<Templates::Ads::AdsManager>();
  ads.interFreezeTime = kInterFreezeSeconds;
  ads.minLevelToShowInter = kMinLevelToShowInter;
}

// The coin counter at the top right, under the level bar, where earned coins fly to.
SceneObject& BuildCoinCounter(platform::Scene& scene, SceneObject& canvas) {
  SceneObject& counter = ui::CreateChild(scene, canvas, "CoinCounter");
  PlaceRect(counter, {1, 1}, {1, 1}, {1, 1}, {-30, -180}, {280, 100});
  ui::AddImage(counter, "rounded", Color{0.0f, 0.0f, 0.0f, 0.35f});
  auto& viewer = counter.AddComponent<Templates::UI::CurrencyViewer>();
  SceneObject& coin = ui::CreateChild(scene, counter, "Coin");
  PlaceRect(coin, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {52, 0}, {76, 76});
  ui::AddImage(coin, "images/currency/coin.png", Color::White()).preserveAspect = true;
  viewer._coinImage = &coin;
  SceneObject& amount = ui::CreateChild(scene, counter, "Amount");
  PlaceRect(amount, {0, 0}, {1, 1}, {0.5f, 0.5f}, {46, 0}, {-112, 0});
  viewer._coinsText = &ui::AddText(amount, "", 56);
  return counter;
}

// The human player: the one steered by the joystick.
Templates::EntitySystem::Entity* HumanOf(const GameCore::BuiltMatch& match) {
  for (const auto& ref : match.players)
    if (auto* e = ref.Get(); e && e->GetSceneObject().GetComponent<GameCore::Player::InputJoystick>()) return e;
  return nullptr;
}

platform::MeshRenderer* BladeOf(Templates::EntitySystem::Entity& player) {
  platform::MeshRenderer* found = nullptr;
  player.GetSceneObject().ForEachInTree([&](SceneObject& o) {
    if (!found && o.GetName().View() == "Blade") found = o.GetComponent<platform::MeshRenderer>();
  });
  return found;
}

}  // namespace

void BuildLevelRewards(platform::Scene& scene, const GameCore::BuiltMatch& match) {
  platform::ContentLibrary& library = platform::ContentLibrary::Of(scene.GetRuntime());
  SceneObject* services = scene.Find("Services");
  if (!services) throw std::logic_error("BuildLevelRewards: the match has no 'Services' object");
  Templates::ItemSystems::AddEconomyServices(
      *services, *library.Asset<Templates::ItemSystems::EconomySetup>(Templates::ItemSystems::kEconomySetupPath));
  AddAdsManager(scene);

  // The human wears the equipped items.
  if (Templates::EntitySystem::Entity* human = HumanOf(match)) {
    auto& looks = human->GetSceneObject().AddComponent<Templates::ItemSystems::EquippedItemLooks>();
    looks._looks = platform::AssetRef<Templates::ItemSystems::ItemLooks>(
        library.Asset<Templates::ItemSystems::ItemLooks>(Templates::ItemSystems::kItemLooksPath));
    looks._player = human;
    looks._blade = BladeOf(*human);
  }

  SceneObject& canvas = *match.canvas;
  SceneObject& pooler = scene.CreateObject("Pooler", &canvas.GetTransform());
  pooler.AddComponent<ObjectPooling::ObjectPooler>().pools.emplace_back(
      library.Asset<ObjectPooling::Pool>(Templates::UI::kCoinPoolPath));
  SceneObject& counter = BuildCoinCounter(scene, canvas);

  // After a win, over the finish screen: the multiplier, then the gift progress.
  auto& multiplier = Templates::Ads::BuildRewardMultiplierScreen(scene, canvas);
  auto& gift = Templates::ItemSystems::GiftSystem::UI::BuildGiftProgressScreen(scene, canvas);
  auto& queue = scene.CreateObject("FinishPanelsQueue", &canvas.GetTransform())
                    .AddComponent<Templates::LevelManagement::FinishPanelsQueue>();
  queue._rewardMultiplierPanel = &multiplier;
  queue._giftProgressUpdatePanel = &gift;

  // Over every screen: the flying coins, and the counter they land on.
  SceneObject& flight = scene.CreateObject("CoinFlight", &canvas.GetTransform());
  PlaceRect(flight, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  flight.AddComponent<Templates::UI::CoinAnimator>();
  counter.GetTransform().SetAsLastSibling();
}

void BuildPreloaderAds(platform::Scene& scene) { AddAdsManager(scene); }

}  // namespace shearball
