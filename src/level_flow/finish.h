#pragma once
/// The finish trigger: a trigger volume (a trigger collider on the same object) that wins the
/// level `delay` seconds of wall-clock time after a collider tagged "Player" enters it. The
/// delay runs on the wall clock, so it elapses at time scale 0 too. Every entry schedules its
/// own call; the hub raises the win at most once per match and ignores the rest. A scheduled
/// win whose hub is gone (scene change) is dropped.

#include "platform/scene/scene_object.h"

namespace Templates::LevelManagement {

class Finish : public platform::Component {
 public:
  // Editor-set.
  bool callWin = true;  ///< false disables the trigger
  float delay = 1.0f;   ///< seconds between the entry and the win

  void OnTriggerEnter(platform::Collider& other) override;
  void VisitFields(platform::FieldVisitor& v) override;
};

}  // namespace Templates::LevelManagement
