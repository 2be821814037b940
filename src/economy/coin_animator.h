#pragma once
/// The coin flight: `CoinAnimator` (scene-wide) releases a stream of coins on request:
/// `_coinsCount` coins, one every `_spawnPeriod` seconds of game time, each taken from the
/// pool "CoinUI" of the scene's `ObjectPooler`, made a child of the animator, moved from
/// `moveFrom` to where `moveTo` is when the coin leaves, over `_lifeTime` seconds of game
/// time, and handed back to the pool `_lifeTime` seconds of real time after it left. Coin k
/// leaves at k × `_spawnPeriod` and lands at k × `_spawnPeriod` + `_lifeTime`. A flight
/// never makes or destroys a coin: repeated flights reuse the pool's few objects. The coin
/// template of the pool must be named "CoinUI", because a coin goes back under its name.

#include "core/singleton.h"
#include "platform/routine/routine.h"
#include "platform/scene/scene_object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Templates::UI {

class CoinAnimator : public Singleton<CoinAnimator> {
 public:
  static constexpr const char* PoolCoinUI = "CoinUI";

  // Editor-set; checked when the animator is created (negative or non-finite values are
  // logged and replaced by 0).
  float _spawnPeriod = 0.08f;  ///< seconds of game time after each released coin
  float _lifeTime = 0.8f;      ///< seconds each coin flies (and until it goes back to the pool)
  int32_t _coinsCount = 8;     ///< coins per flight

  /// Starts one flight as a routine of the animator and returns at once; the first coin
  /// leaves inside this call. Flights run side by side. A flight stops when the animator's
  /// object is deactivated or destroyed, or when one of the two ends is gone (coins already
  /// out still go back to the pool).
  void SpawnMovingCoins(platform::Transform& moveFrom, platform::Transform& moveTo);

  void OnCreated() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  platform::Routine SpawnCoins(platform::Ref<platform::SceneObject> moveFrom, platform::Ref<platform::SceneObject> moveTo);
};

/// Where the game keeps the coin pool: the template of one flying coin and its pool asset.
inline constexpr const char* kCoinTemplatePath = "templates/pools/coin_ui.json";
inline constexpr const char* kCoinPoolPath = "data/pools/coin_ui.json";

/// The flying coin: a UI picture named "CoinUI" (`sprite`, a content path), 84 canvas units
/// across, that lets the pointer through.
std::unique_ptr<platform::SceneObject> MakeCoinTemplate(const std::string& sprite);

}  // namespace Templates::UI
