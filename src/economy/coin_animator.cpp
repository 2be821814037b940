/*
 * Flies pooled coins from one object to another. `SpawnMovingCoins` starts a `SpawnCoins` routine,
 * which for each coin takes an object from the pool, clears its old tween, places it, starts the
 * move and books its return, then waits one period. `OnCreated` replaces unusable settings with 0
 * beforehand, and `MakeCoinTemplate` builds the object that serves as the pool's template.
 */
#include "economy/coin_animator.h"

#include "platform/log/log.h"
#include "platform/tween/tween.h"
#include "platform/ui/building_blocks.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "pooling/object_pooler.h"

#include <cmath>

namespace Templates::UI {

SHEARBALL_COMPONENT(Templates::UI::CoinAnimator)

using platform::SceneObject;

namespace {
// Corrects the field in place through the reference: -1, NaN and infinity are logged and become 0.
void CheckNotNegative(const SceneObject& owner, const char* field, float& value) {
  if (std::isfinite(value) && value >= 0.0f) return;
  platform::log::Error("CoinAnimator on '{}': {} must be 0 or more seconds, found {}; 0 is used", owner.GetName().View(),
                       field, value);
  value = 0.0f;
}
}  // namespace

void CoinAnimator::OnCreated() {
  CheckNotNegative(GetSceneObject(), "_spawnPeriod", _spawnPeriod);
  CheckNotNegative(GetSceneObject(), "_lifeTime", _lifeTime);
  if (_coinsCount < 0) {
    platform::log::Error("CoinAnimator on '{}': _coinsCount must be 0 or more, found {}; 0 is used",
                         GetSceneObject().GetName().View(), _coinsCount);
    _coinsCount = 0;
  }
}

// The routine runs on after this call, so it holds the two ends as `Ref`s to their objects instead
// of the caller's transform references.
void CoinAnimator::SpawnMovingCoins(platform::Transform& moveFrom, platform::Transform& moveTo) {
  StartRoutine(SpawnCoins(&moveFrom.Owner(), &moveTo.Owner()));
}

platform::Routine CoinAnimator::SpawnCoins(platform::Ref<SceneObject> moveFrom, platform::Ref<SceneObject> moveTo) {
  // Read once per flight: a changed `_spawnPeriod` affects later flights only, while `_coinsCount`
  // and `_lifeTime` are read again for each coin.
  const platform::WaitForSeconds period{_spawnPeriod};
  for (int32_t i = 0; i < _coinsCount; ++i) {
    auto& pooler = ObjectPooling::ObjectPooler::Instance();
    SceneObject& coin = pooler.SpawnObject(PoolCoinUI);
    platform::Transform& t = coin.GetTransform();
    // A coin handed back before its flight ended (game time slower than real time) must
    // not be pulled on by its old tween.
    if (auto* player = coin.GetComponent<platform::TweenPlayer>()) player->KillAll();
    t.SetParent(&GetTransform(), /*worldPositionStays=*/true);
    t.SetPosition(moveFrom->GetTransform().Position());
    platform::Tween::Move(t, moveTo->GetTransform().Position(), _lifeTime, /*snapping=*/false);
    pooler.DelayedReturnObject(coin, coin.GetName().Str(), _lifeTime);
    co_await period;
  }
}

// The template is named by the same constant that `SpawnCoins` asks the pool for. `preserveAspect`
// keeps a picture that is not square undistorted inside the 84 by 84 area.
std::unique_ptr<SceneObject> MakeCoinTemplate(const std::string& sprite) {
  auto coin = std::make_unique<SceneObject>(platform::Name(CoinAnimator::PoolCoinUI));
  platform::ui::PlaceRect(*coin, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {84, 84});
  platform::ui::AddImage(*coin, sprite, platform::Color::White()).preserveAspect = true;
  return coin;
}

void CoinAnimator::VisitFields(platform::FieldVisitor& v) {
  v.Field("_spawnPeriod", _spawnPeriod);
  v.Field("_lifeTime", _lifeTime);
  v.Field("_coinsCount", _coinsCount);
}

}  // namespace Templates::UI
