#pragma once
// What the shop's components share inside the library: the price colours, how a price is
// shown, and switches for optional scene references (an unset or destroyed reference is
// left alone).

#include "economy/currency.h"
#include "platform/math/math.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

#include <cstdint>

namespace Templates::ItemSystems::ShopSystem::UI {

/// A price the player can pay, and one they cannot.
inline constexpr platform::Color kPriceAffordable{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr platform::Color kPriceTooHigh{1.0f, 0.0f, 0.0f, 1.0f};

/// The wallet holds `amount` of `currency` (a price in videos is always affordable).
bool CanAfford(Templates::CurrencyType currency, int32_t amount);

/// Writes `amount` into `amountText`, white when `affordable` and red otherwise, and puts the
/// shop's picture of `currency` into `currencyImage`; an unset or destroyed one is left alone.
void ShowPrice(const platform::Ref<platform::ui::Text>& amountText,
               const platform::Ref<platform::ui::Image>& currencyImage, Templates::CurrencyType currency,
               int32_t amount, bool affordable);

/// Shows or hides `object`, when it is set and alive.
inline void ShowObject(const platform::Ref<platform::SceneObject>& object, bool shown) {
  if (platform::SceneObject* o = object.Get()) o->SetActive(shown);
}

/// Shows or hides the scene object of a component, when it is set and alive.
template <class T>
void ShowObjectOf(const platform::Ref<T>& component, bool shown) {
  if (T* c = component.Get()) c->GetSceneObject().SetActive(shown);
}

}  // namespace Templates::ItemSystems::ShopSystem::UI
