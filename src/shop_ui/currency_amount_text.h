#pragma once
/// A label that shows how much of one currency the wallet holds (the shop's gem count
/// beside the coin counter), from its first frame and after every change of the wallet.

#include "economy/currency.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/text.h"

namespace Templates::ItemSystems::ShopSystem::UI {

class CurrencyAmountText final : public platform::Component {
 public:
  // Editor-set.
  Templates::CurrencyType currency = Templates::CurrencyType::Gem;  ///< Coin or Gem (Video is no balance: shows nothing)
  platform::Ref<platform::ui::Text> text;

  /// Writes the amount held, as a plain decimal integer.
  void UpdateText();

  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;
};

}  // namespace Templates::ItemSystems::ShopSystem::UI
