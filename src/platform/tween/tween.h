#pragma once
/// Tweens: move a scene object's world position to a target over a duration of scaled
/// game time, straight or jumping along arcs, then call a completion callback.
///
///     Tween::Jump(camera.GetTransform(), playPosition, /*jumpPower=*/10, /*jumpCount=*/1, /*duration=*/1)
///         .OnComplete(Delegate<>::Bind<&StartCameraAnimation::OnLanded>(this));
///
/// Driving: the tweens of an object live in a `TweenPlayer` component that the first tween
/// adds to that object; its OnUpdate advances them by the frame's scaled `deltaTime` (phase 5
/// of the frame, docs/runtime.md). So tweens
///  - stop with time scale 0 and resume with it;
///  - pause while their object is inactive, and die with it (destroyed object, scene change);
///  - advance first in the frame after the one they were started in, and land exactly on
///    their target in the first frame whose scaled time reaches the end of their duration.
/// A player without tweens leaves the frame's update list, so idle objects cost nothing;
/// advancing allocates nothing (starting a tween may grow the player's list once).
///
/// Path: the position goes from where it was when the tween was started to `to` along the
/// straight line, its share of the way given by the tween's easing of the elapsed share of
/// the duration. A jump adds, along world up, `jumpCount` arcs of height `jumpPower`, each a
/// parabola over an equal share of the way: the path is a fixed curve in space that the
/// easing only speeds up or slows down.
///
/// Several tweens may move one object at once; each sets the position in turn, in the
/// order they were started, so the last one started wins. Main thread only.

#include "platform/events/event.h"
#include "platform/math/math.h"
#include "platform/scene/scene_object.h"
#include "platform/tween/ease.h"

#include <cstdint>
#include <vector>

namespace platform {

class TweenPlayer;

/// A handle to one tween. Cheap to copy; every operation is safe after the tween ended,
/// was killed, or its object was destroyed (it then does nothing).
class Tween {
 public:
  Tween() = default;

  /// Moves the world position of `transform`'s object to `to` in `duration` scaled seconds.
  /// A duration of 0 or less (or NaN) lands at the next advance. `snapping` rounds every
  /// coordinate to whole units. Throws `std::logic_error` naming the object when it does
  /// not belong to a live scene (an object template).
  static Tween Move(Transform& transform, const Vector3& to, float duration, bool snapping = false);

  /// As `Move`, jumping `jumpCount` times on the way, each arc `jumpPower` world units
  /// high above the straight line (a negative power dips below it). A jump count of 0 or
  /// less moves straight.
  static Tween Jump(Transform& transform, const Vector3& to, float jumpPower, int32_t jumpCount, float duration,
                    bool snapping = false);

  /// The curve of this tween (default `kDefaultEase`). Takes effect at the next advance.
  Tween& SetEase(Ease ease);
  /// Called once, right after the tween has placed its object on the target. Replaces an
  /// earlier callback. A callback bound to an object (`Delegate<>::Bind`) is skipped when
  /// that object is gone. A killed tween never calls it.
  Tween& OnComplete(Delegate<> callback);

  /// Stops the tween where it is, without its callback.
  void Kill();
  /// True until the tween completed or was killed, and while its object exists.
  bool IsActive() const;
  /// Scaled seconds the tween has advanced so far (0 when it is not active).
  float Elapsed() const;

 private:
  friend class TweenPlayer;
  Tween(TweenPlayer& player, uint32_t id);

  Ref<TweenPlayer> player_;
  uint32_t id_ = 0;
};

/// The tweens of one scene object. Added by the first tween started on the object; not
/// meant to be placed in scene files (it holds no fields and a copy starts without tweens).
class TweenPlayer final : public Component {
 public:
  TweenPlayer();
  /// A copy (an instantiated object) does not take over the original's tweens.
  TweenPlayer(const TweenPlayer& other);

  /// Tweens that have neither completed nor been killed.
  size_t ActiveCount() const;
  /// Kills every tween of the object (no callbacks).
  void KillAll();

  void OnUpdate() override;

 private:
  friend class Tween;

  struct Entry {
    uint32_t id = 0;
    bool done = false;
    bool snapping = false;
    Ease ease = kDefaultEase;
    int32_t jumpCount = 0;
    float jumpPower = 0.0f;
    float duration = 0.0f;
    double elapsed = 0.0;
    uint64_t startFrame = 0;
    Vector3 from{0.0f};
    Vector3 to{0.0f};
    Delegate<> onComplete;
  };

  /// The player of `transform`'s object, added when it has none.
  static TweenPlayer& Of(Transform& transform);
  Tween Start(const Entry& settings);
  Entry* Find(uint32_t id);
  const Entry* Find(uint32_t id) const;
  /// Where the entry places its object at `share` (0..1) of its duration.
  static Vector3 PositionAt(const Entry& e, float share);

  std::vector<Entry> entries_;
  uint32_t nextId_ = 1;
};

}  // namespace platform
