#pragma once
/// A small animation for UI elements: while the Animator on the same object plays the state
/// `stateName`, the object grows and shrinks back once over `duration` seconds (its scale
/// peaks at 1 + `growth` half way). The stage example's points use it for "StageComplete".

#include "platform/scene/component.h"

#include <string>

namespace ProgressBars::Examples {

class PopAnimation : public platform::Component {
 public:
  // Editor-set.
  std::string stateName = "StageComplete";
  /// Seconds of game time; must be greater than 0.
  float duration = 0.35f;
  /// Extra scale at the peak, 0..4.
  float growth = 0.5f;

  /// Checks the fields (a bad one is logged and its default used) and hashes the state.
  void OnCreated() override;
  void OnUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  int32_t stateHash_ = 0;
};

}  // namespace ProgressBars::Examples
