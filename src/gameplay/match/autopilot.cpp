/*
 * Turns the nearest of a few randomly picked uncut hair units into pointer events on the joystick.
 * The unit list is gathered once at start. While the game is launched, the first update presses
 * and later ones drag from that same point towards the target. Once the game is no longer
 * launched, or the component is disabled, the press is let go.
 */
#include "gameplay/match/autopilot.h"

#include "core/observer.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace GameCore {

SHEARBALL_COMPONENT(GameCore::Autopilot)

using platform::Vector2;
using platform::Vector3;

void Autopilot::OnStart() {
  // Asked once: the runtime keeps no list of the level's units for it.
  const std::vector<Hairs::HairData*> units = GetRuntime()->FindAllActiveUnlisted<Hairs::HairData>();
  units_.assign(units.begin(), units.end());
}

void Autopilot::ChooseTarget() {
  sinceChoice_ = 0.0f;
  if (units_.empty()) return;
  platform::Random& random = GetRuntime()->GetRandom();
  const Vector3 at = body->GetTransform().Position();
  float best = 1e30f;
  // A target still standing sets the distance to beat, so a sampled unit replaces it only when
  // strictly nearer. Draws may repeat or hit cut units, so fewer than `sampleSize` may be
  // compared; if none qualifies, the target becomes null.
  platform::Ref<Hairs::HairData> choice = target_ && target_->IsActive() ? target_ : platform::Ref<Hairs::HairData>();
  if (choice) best = glm::distance(choice->GetTransform().Position(), at);
  for (int i = 0; i < sampleSize; ++i) {
    const auto& candidate = units_[static_cast<size_t>(random.Range(0, static_cast<int32_t>(units_.size())))];
    Hairs::HairData* unit = candidate.Get();
    if (!unit || !unit->IsActive()) continue;
    const float d = glm::distance(unit->GetTransform().Position(), at);
    if (d < best) {
      best = d;
      choice = candidate;
    }
  }
  target_ = choice;
}

void Autopilot::Release() {
  if (!pressed_) return;
  if (platform::Runtime* rt = GetRuntime()) rt->Input().PushPointerUp(pressAt_);
  pressed_ = false;
}

void Autopilot::OnUpdate() {
  if (!Templates::Observer::Instance().IsGameLaunched()) {
    Release();
    return;
  }
  platform::ui::Joystick* stick = joystick.Get();
  if (!stick || !body) return;
  sinceChoice_ += GetRuntime()->Time().deltaTime;
  if (!target_ || !target_->IsActive() || sinceChoice_ >= rethinkSeconds) ChooseTarget();
  platform::InputState& input = GetRuntime()->Input();
  platform::ui::RectTransform* region = stick->GetComponent<platform::ui::RectTransform>();
  if (!pressed_) {
    // Touch the middle of the joystick's region, as a thumb would.
    pressAt_ = region ? region->ScreenRect().Center() : input.ScreenSize() * Vector2(0.5f, 0.25f);
    input.PushPointerDown(pressAt_);
    pressed_ = true;
    return;
  }
  // Without a target the stick is pushed straight ahead.
  Vector2 d(0.0f, 1.0f);
  if (target_) {
    const platform::Transform& t = body->GetTransform();
    // The offset in the body's own frame, its height dropped: 3 to the right and 4 ahead becomes
    // (0.6, 0.8).
    const Vector3 local = glm::inverse(t.Rotation()) * (target_->GetTransform().Position() - t.Position());
    d = platform::Normalized(Vector2(local.x, local.z));
  }
  const platform::ui::Canvas* canvas = region ? region->GetCanvas() : nullptr;
  const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
  // The radius is scaled to screen pixels: radius 100 at scale 2 drags 200 pixels.
  input.PushPointerMove(pressAt_ + d * stick->radius * scale);
}

void Autopilot::VisitFields(platform::FieldVisitor& v) {
  v.Field("sampleSize", sampleSize, platform::Range{1, 256});
  v.Field("rethinkSeconds", rethinkSeconds, platform::Range{0.01f, 60.0f});
  v.Field("joystick", joystick);
  v.Field("body", body);
}

}  // namespace GameCore
