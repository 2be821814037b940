/*
 * Moves objects over time through a per-object player that holds a list of entries, while the
 * handles given to callers hold only a reference to the player and an id. Starting a tween records
 * the current position, appends an entry and switches the update hook on. Each update advances the
 * entries in order, writes the position, and runs the callback of those that landed. Ended entries
 * are only marked done; the end of an update erases them and switches the hook off when none
 * remain.
 */
#include "platform/tween/tween.h"

#include "platform/runtime/runtime.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace platform {

SHEARBALL_COMPONENT(platform::TweenPlayer)

namespace {
// Accumulated float frame lengths miss a round total by a few ulps; a tween whose elapsed
// time is this close to its duration has landed.
constexpr double kLandingTolerance = 1e-6;

// Height share of the arcs at `share` of the way: `count` parabolas, each 1 at its top.
float ArcAt(float share, int32_t count) {
  // The fraction of share times count restarts the parabola for each arc: with a count of 2, a
  // share of 0.25 gives f = 0.5, the top of the first arc.
  if (count <= 0 || share <= 0.0f || share >= 1.0f) return 0.0f;
  const float p = share * static_cast<float>(count);
  const float f = p - std::floor(p);
  return 4.0f * f * (1.0f - f);
}

Vector3 Snap(const Vector3& v) { return {std::round(v.x), std::round(v.y), std::round(v.z)}; }
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Handle
// ---------------------------------------------------------------------------

Tween::Tween(TweenPlayer& player, uint32_t id) : player_(&player), id_(id) {}

Tween Tween::Move(Transform& transform, const Vector3& to, float duration, bool snapping) {
  // A jump count of 0 makes ArcAt return 0, which leaves the straight line.
  return Jump(transform, to, 0.0f, 0, duration, snapping);
}

Tween Tween::Jump(Transform& transform, const Vector3& to, float jumpPower, int32_t jumpCount, float duration,
                  bool snapping) {
  TweenPlayer& player = TweenPlayer::Of(transform);
  TweenPlayer::Entry e;
  e.from = transform.Position();
  e.to = to;
  e.jumpPower = jumpPower;
  e.jumpCount = jumpCount;
  e.duration = duration > 0.0f ? duration : 0.0f;  // NaN too
  e.snapping = snapping;
  return player.Start(e);
}

Tween& Tween::SetEase(Ease ease) {
  // Every handle call looks its entry up again by id, because the list may have moved or dropped
  // it since the last call.
  if (TweenPlayer* p = player_.Get())
    if (TweenPlayer::Entry* e = p->Find(id_)) e->ease = ease;
  return *this;
}

Tween& Tween::OnComplete(Delegate<> callback) {
  if (TweenPlayer* p = player_.Get())
    if (TweenPlayer::Entry* e = p->Find(id_)) e->onComplete = std::move(callback);
  return *this;
}

void Tween::Kill() {
  if (TweenPlayer* p = player_.Get())
    if (TweenPlayer::Entry* e = p->Find(id_)) {
      // Marked rather than erased: a completion callback may call this while OnUpdate is walking
      // the list by index. The callback is dropped at once, which also releases whatever it holds.
      e->done = true;
      e->onComplete = Delegate<>();
    }
}

bool Tween::IsActive() const {
  const TweenPlayer* p = player_.Get();
  return p && p->Find(id_) != nullptr;
}

float Tween::Elapsed() const {
  const TweenPlayer* p = player_.Get();
  const TweenPlayer::Entry* e = p ? p->Find(id_) : nullptr;
  return e ? static_cast<float>(e->elapsed) : 0.0f;
}

// ---------------------------------------------------------------------------
// [SECTION] Player
// ---------------------------------------------------------------------------

TweenPlayer::TweenPlayer() { entries_.reserve(4); }

TweenPlayer::TweenPlayer(const TweenPlayer& other) : Component(other) { entries_.reserve(4); }

TweenPlayer& TweenPlayer::Of(Transform& transform) {
  SceneObject& object = transform.Owner();
  // Checked before the lookup, so a refused object does not gain a player component.
  if (!object.IsLive() || object.IsDestroyed()) {
    throw std::logic_error("cannot tween '" + object.GetName().Str() +
                           "': the object is not part of a live scene (an object template, or destroyed)");
  }
  if (TweenPlayer* p = object.GetComponent<TweenPlayer>()) return *p;
  return object.AddComponent<TweenPlayer>();
}

Tween TweenPlayer::Start(const Entry& settings) {
  // Appending may move the whole list, so references to entries taken before this call are no
  // longer valid.
  Entry& e = entries_.emplace_back(settings);
  e.id = nextId_++;
  if (nextId_ == 0) nextId_ = 1;  // 0 is no tween
  const Runtime* rt = GetRuntime();
  // OnUpdate skips an entry while the frame number still equals this one, so a tween gets no time
  // from the frame that started it.
  e.startFrame = rt ? rt->Time().frameCount : 0;
  SetFrameHookEnabled(FrameHook::Update, true);
  return Tween(*this, e.id);
}

TweenPlayer::Entry* TweenPlayer::Find(uint32_t id) {
  // Done entries are passed over, so a finished tween looks the same to its handle as one already
  // erased.
  for (Entry& e : entries_)
    if (e.id == id && !e.done) return &e;
  return nullptr;
}

const TweenPlayer::Entry* TweenPlayer::Find(uint32_t id) const {
  for (const Entry& e : entries_)
    if (e.id == id && !e.done) return &e;
  return nullptr;
}

size_t TweenPlayer::ActiveCount() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.done; }));
}

void TweenPlayer::KillAll() {
  for (Entry& e : entries_) {
    e.done = true;
    e.onComplete = Delegate<>();
  }
}

Vector3 TweenPlayer::PositionAt(const Entry& e, float share) {
  const float s = EaseValue(e.ease, share);
  Vector3 p = Lerp(e.from, e.to, s);
  if (share >= 1.0f) p = e.to;  // land exactly, free of rounding in the blend
  // The arc follows the eased share, not the elapsed one. With out-quad, a power of 10 and one
  // arc, half the duration gives s = 0.75 and a height of 10 * 0.75 = 7.5.
  p += vec::Up * (e.jumpPower * ArcAt(s, e.jumpCount));
  // Rounding comes last, so it covers the arc's height and the target as well: a target x of 2.4
  // ends at 2.
  return e.snapping ? Snap(p) : p;
}

void TweenPlayer::OnUpdate() {
  const FrameTime& time = GetRuntime()->Time();
  Transform& transform = GetTransform();
  // Tweens started by a completion callback below join from the next frame.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    Entry& e = entries_[i];
    // The done check also catches tweens killed by a callback earlier in this same loop.
    if (e.done || e.startFrame == time.frameCount) continue;
    e.elapsed += time.deltaTime;
    // A zero duration counts as landed here, which keeps it out of the division below.
    const bool landed = e.elapsed + kLandingTolerance >= e.duration;
    const float share = landed ? 1.0f : static_cast<float>(e.elapsed / e.duration);
    transform.SetPosition(PositionAt(e, share));
    if (!landed) continue;
    // Set before the callback runs, so the tween's own handle already reports inactive inside it.
    e.done = true;
    // The callback may start tweens (growing the list) or destroy the object: keep no
    // reference into the list across it.
    const Delegate<> callback = std::move(e.onComplete);
    entries_[i].onComplete = Delegate<>();
    callback();
    if (IsDestroyed()) return;
  }
  // Erasing waits until the loop is over, since removing entries earlier would shift the indices
  // it uses.
  std::erase_if(entries_, [](const Entry& e) { return e.done; });
  if (entries_.empty()) SetFrameHookEnabled(FrameHook::Update, false);
}

}  // namespace platform
