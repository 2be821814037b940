#pragma once
/// A round of Gem Hunt: the first tap (the hub's `OnStartGame`) starts the clock; each gem
/// a runner touches counts; `_target` gems before `_length` seconds win the round through
/// the hub, the clock running out loses it. The best count is kept in the stored settings
/// ("GemHunt.BestGems").

#include "core/prefs_property.h"
#include "core/singleton.h"
#include "platform/scene/scene_object.h"

#include <vector>

namespace platform::ui {
class Text;
}

namespace GemHunt {

/// A gem lying on the meadow (a trigger): the first runner to touch it collects it.
class Gem : public platform::Component {
 public:
  int32_t Points() const { return _points; }

  void OnCreated() override;
  void OnTriggerEnter(platform::Collider& other) override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  int32_t _points = 1;  // editor-set
};

class Round : public Templates::Singleton<Round> {
 public:
  /// Counts `points` while the round runs; wins it when the target is reached.
  void Collect(int32_t points);
  /// The gem still lying nearest to `from`, or null when none is left.
  const Gem* NearestGem(const platform::Vector3& from) const;

  int32_t Collected() const { return _collected; }
  int32_t Target() const { return _target; }
  float Elapsed() const { return _elapsed; }
  int32_t Best() const { return _best.Value(); }

  void OnCreated() override;
  void OnStart() override;
  void OnUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

  // Editor-set.
  float _length = 30.0f;  ///< seconds of game time
  int32_t _target = 10;   ///< gems that win the round
  platform::Ref<platform::ui::Text> _label;

 private:
  void Begin() { _running = true; }
  void End();
  void ShowLabel();

  bool _running = false;
  float _elapsed = 0.0f;
  int32_t _collected = 0;
  int32_t _shownSeconds = -1;
  int32_t _shownCollected = -1;
  std::vector<platform::Ref<Gem>> _gems;
  Templates::PrefsProperty<int32_t> _best{"GemHunt.BestGems", 0};
};

}  // namespace GemHunt
