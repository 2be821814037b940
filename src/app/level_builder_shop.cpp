#include "app/level_builder_shop.h"

#include "economy/economy_setup.h"
#include "economy/player_wallet.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "shop_ui/shop_screen.h"

#include <stdexcept>

namespace shearball {

namespace {
using platform::SceneObject;
using platform::ui::PlaceRect;
namespace econ = Templates::ItemSystems;
}  // namespace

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
  // The flying coins and the counter they land on stay over the shop.
  for (const char* top : {"CoinFlight", "CoinCounter"})
    if (platform::Transform* t = canvas.GetTransform().Find(top)) t->SetAsLastSibling();
}

}  // namespace shearball
