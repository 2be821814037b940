#include "app/level_builder_shop.h"

#include "economy/coin_animator.h"
#include "economy/currency_viewer.h"
#include "economy/economy_setup.h"
#include "economy/player_wallet.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "pooling/object_pooler.h"
#include "shop_ui/shop_screen.h"

#include <stdexcept>

namespace shearball {

namespace {
using platform::Color;
using platform::SceneObject;
using platform::ui::PlaceRect;
namespace econ = Templates::ItemSystems;

std::string CoinPicture(const econ::EconomySetup& setup) {
  for (const auto& s : setup.currencySprites)
    if (s.Currency == Templates::CurrencyType::Coin) return s.Sprite.path;
  return "circle";
}

// What the level's canvas (and everything below it) holds already.
template <class T>
bool CanvasHas(SceneObject& canvas) {
  return canvas.GetComponentInChildren<T>(/*includeInactive=*/true) != nullptr;
}
}  // namespace

SceneObject& BuildCoinCounter(platform::Scene& scene, SceneObject& canvas, const std::string& coinSprite) {
  SceneObject& counter = scene.CreateObject("CoinCounter", &canvas.GetTransform());
  PlaceRect(counter, {1, 1}, {1, 1}, {1, 1}, {-40, -130}, {300, 96});
  auto& back = counter.AddComponent<platform::ui::Image>();
  back.sprite = "rounded";
  back.color = Color{0, 0, 0, 0.35f};
  back.raycastTarget = false;
  auto& viewer = counter.AddComponent<Templates::UI::CurrencyViewer>();
  SceneObject& coin = scene.CreateObject("Coin", &counter.GetTransform());
  PlaceRect(coin, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {52, 0}, {76, 76});
  auto& coinImage = coin.AddComponent<platform::ui::Image>();
  coinImage.sprite = coinSprite;
  coinImage.preserveAspect = true;
  coinImage.raycastTarget = false;
  viewer._coinImage = &coin;
  SceneObject& amount = scene.CreateObject("Amount", &counter.GetTransform());
  PlaceRect(amount, {0, 0}, {1, 1}, {0.5f, 0.5f}, {45, 0}, {-110, 0});
  auto& text = amount.AddComponent<platform::ui::Text>();
  text.fontSize = 56;
  text.bold = true;
  viewer._coinsText = &text;
  return counter;
}

void BuildCoinFlight(platform::Scene& scene, SceneObject& canvas) {
  auto& library = platform::ContentLibrary::Of(scene.GetRuntime());
  SceneObject& pooler = scene.CreateObject("Pooler", &canvas.GetTransform());
  pooler.AddComponent<ObjectPooling::ObjectPooler>().pools.emplace_back(
      library.Asset<ObjectPooling::Pool>(Templates::UI::kCoinPoolPath));
  SceneObject& flight = scene.CreateObject("CoinFlight", &canvas.GetTransform());
  PlaceRect(flight, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  flight.AddComponent<Templates::UI::CoinAnimator>();
}

std::string MakeShopTemplate(platform::Runtime& runtime) {
  auto& library = platform::ContentLibrary::Of(runtime);
  const auto setup = library.Asset<econ::EconomySetup>(econ::kEconomySetupPath);
  runtime.Catalog().Set("ShopTemplate", [&setup](platform::Scene& s) {
    SceneObject& canvas = s.CreateObject("Canvas");
    canvas.AddComponent<platform::ui::Canvas>();
    econ::ShopSystem::UI::BuildShopScreen(s, canvas, *setup);
  });
  platform::Scene& scene = runtime.LoadSceneNow("ShopTemplate");
  SceneObject* root = scene.Find("Canvas/Shop");
  if (!root) throw std::logic_error("MakeShopTemplate: the shop screen has no 'Shop' root");
  // A template is a root of its own; its rectangles are laid out again where it is copied.
  root->GetTransform().SetParent(nullptr, /*worldPositionStays=*/false);
  return platform::SaveTemplate(library, *root);
}

void BuildLevelShop(platform::Scene& scene, SceneObject& canvas) {
  auto& library = platform::ContentLibrary::Of(scene.GetRuntime());
  const auto setup = library.Asset<econ::EconomySetup>(econ::kEconomySetupPath);
  SceneObject* services = scene.Find("Services");
  if (!services) throw std::logic_error("BuildLevelShop: the level has no 'Services' object");
  if (!services->GetComponent<Templates::PlayerWallet>()) econ::AddEconomyServices(*services, *setup);

  // The copy of the template goes into a holder of its own, so that it keeps its place
  // among the screens (copies come after the holder's other children).
  SceneObject& holder = scene.CreateObject("ShopWindow", &canvas.GetTransform());
  PlaceRect(holder, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  library.Instantiate(library.Template(kShopTemplatePath), &holder.GetTransform());
  // Over the shop: the counter, so that the coins paid in the shop are seen landing.
  if (!CanvasHas<Templates::UI::CurrencyViewer>(canvas)) BuildCoinCounter(scene, canvas, CoinPicture(*setup));
  if (!CanvasHas<Templates::UI::CoinAnimator>(canvas)) BuildCoinFlight(scene, canvas);
  for (const char* top : {"CoinCounter", "CoinFlight"})
    if (platform::Transform* t = canvas.GetTransform().Find(top)) t->SetAsLastSibling();
}

}  // namespace shearball
