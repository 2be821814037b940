#pragma once
/// The coin counter: `CurrencyViewer` (scene-wide) shows the wallet's coin amount in its
/// text from its first frame and follows every change of the wallet at once. Its coin
/// picture (`CoinImage`) is where earned coins fly to (`CoinAnimator`); the coins that fly
/// add nothing, the counter already shows the new amount when the wallet changes.

#include "core/singleton.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/text.h"

namespace Templates::UI {

class CurrencyViewer : public Singleton<CurrencyViewer> {
 public:
  // Editor-set.
  platform::Ref<platform::ui::Text> _coinsText;  ///< shows the coin amount
  platform::Ref<platform::SceneObject> _coinImage;  ///< the counter's coin picture

  /// The flight target. Throws `platform::MissingReferenceError` when `_coinImage` is unset or gone.
  platform::Transform& CoinImage() const;
  /// Writes the wallet's coin amount into `_coinsText` as a plain decimal integer.
  void UpdateCoinsTextInstantly();

  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;
};

}  // namespace Templates::UI
