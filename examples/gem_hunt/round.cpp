/*
 * A timed collecting round: a gem touched by a runner hands its points to Round::Collect, while
 * OnUpdate advances the clock, and whichever reaches its limit first calls the hub. The hub's win
 * and lose events both lead to End, which stops the round and stores a better count. The _running
 * flag gates collecting and the clock alike, so nothing counts before Begin or after End.
 */
#include "round.h"

#include "checks.h"
#include "core/observer.h"
#include "platform/physics/colliders.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/text.h"
#include "runner.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace GemHunt {

SHEARBALL_COMPONENT(GemHunt::Gem)
SHEARBALL_COMPONENT(GemHunt::Round)

using Templates::Observer;

void Gem::OnCreated() { _points = InRange(*this, "_points", _points, 1, 1000, 1); }

void Gem::OnTriggerEnter(platform::Collider& other) {
  if (!Observer::Instance().IsGameLaunched() || !other.GetComponentInParent<RunnerMove>()) return;
  GetSceneObject().SetActive(false);  // leaves the physics world: collected once
  Round::Instance().Collect(_points);
}

void Gem::VisitFields(platform::FieldVisitor& v) { v.Field("_points", _points); }

void Round::OnCreated() {
  _length = InRange(*this, "_length", _length, 1.0f, 3600.0f, 30.0f);
  _target = InRange(*this, "_target", _target, 1, 100000, 10);
  Observer& hub = Observer::Instance();
  hub.OnStartGame.Add(platform::Delegate<>::Bind<&Round::Begin>(this));
  hub.OnWinLevel.Add(platform::Delegate<>::Bind<&Round::End>(this));
  hub.OnLoseLevel.Add(platform::Delegate<>::Bind<&Round::End>(this));
}

// Every gem of the scene exists by now (placement rows included); the list is walked
// every frame by the runners' autopilot, so it is made once.
void Round::OnStart() {
  for (Gem* gem : GetRuntime()->FindAllActive<Gem>()) _gems.emplace_back(gem);
  ShowLabel();
}

void Round::Collect(int32_t points) {
  if (!_running) return;
  _collected += points;
  // The label is redrawn before the hub is told, because OnUpdate no longer redraws it once End
  // has cleared _running.
  ShowLabel();
  if (_collected >= _target) Observer::Instance().CallOnWinLevel();
}

const Gem* Round::NearestGem(const platform::Vector3& from) const {
  const Gem* best = nullptr;
  float bestDistance = std::numeric_limits<float>::max();
  for (const auto& ref : _gems) {
    const Gem* gem = ref.Get();
    // Collected gems stay in _gems as inactive objects, so they are skipped here rather than
    // erased.
    if (!gem || !gem->GetSceneObject().ActiveInHierarchy()) continue;
    const float d = glm::distance(gem->GetTransform().Position(), from);
    if (d < bestDistance) {
      bestDistance = d;
      best = gem;
    }
  }
  return best;
}

void Round::OnUpdate() {
  if (!_running) return;
  // The clamp keeps the remaining time from going below zero: at 29.99 of 30 s, a 0.02 s frame
  // gives exactly 30.
  _elapsed = std::min(_length, _elapsed + GetRuntime()->Time().deltaTime);
  ShowLabel();
  if (_elapsed >= _length) Observer::Instance().CallOnLoseLevel();
}

void Round::End() {
  _running = false;
  if (_collected > _best.Value()) _best.SetValue(_collected);
}

void Round::ShowLabel() {
  platform::ui::Text* label = _label.Get();
  // Rounding up shows 1 s until the clock has fully run out: with 0.4 s left the label still reads
  // 1.
  const int32_t seconds = static_cast<int32_t>(std::ceil(_length - _elapsed));
  if (!label || (seconds == _shownSeconds && _collected == _shownCollected)) return;
  _shownSeconds = seconds;
  _shownCollected = _collected;
  fmt::memory_buffer text;  // on the stack: the label keeps its own capacity
  fmt::format_to(std::back_inserter(text), "Gems {}/{}   {} s", _collected, _target, seconds);
  label->text.assign(text.data(), text.size());
}

void Round::VisitFields(platform::FieldVisitor& v) {
  v.Field("_length", _length);
  v.Field("_target", _target);
  v.Field("_label", _label);
}

}  // namespace GemHunt
