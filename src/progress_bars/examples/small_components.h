#pragma once
/// The small components of the example scenes: a button that opens another scene, two
/// turners, and a class that only shows how lists of records appear in scene files.

#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

#include <vector>

namespace ProgressBars::Examples {

/// On a button's object: a click loads the scene at build index `sceneIndex`, replacing
/// the present one. An index outside the build list is logged when the scene starts, and
/// the button then does nothing.
class NextExample : public platform::Component {
 public:
  /// Editor-set: a build index.
  int32_t sceneIndex = 0;

  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  void Load();
};

/// Swings its object about the world up axis: 25 × sin(t) degrees, t the game clock in
/// seconds (one cycle every 2π seconds).
class SimpleRot : public platform::Component {
 public:
  void OnUpdate() override;
};

/// Turns its object about its y axis at `speed` degrees a second, with `x` and `z` fixed:
/// the rotation is the Euler rotation (x, num, z). The running angle `num` starts again
/// at 0 once it passes 360.
class Rotate_self : public platform::Component {
 public:
  // Editor-set.
  float speed = 45.0f;
  float x = 0.0f;
  float z = 0.0f;
  /// The running angle, degrees.
  float num = 0.0f;

  /// A value that is not a finite number of degrees is logged and counts as 0.
  void OnCreated() override;
  void OnUpdate() override;
  void VisitFields(platform::FieldVisitor& v) override;
};

enum class SomeType : int32_t { Type1 = 0, Type2 = 1 };

/// One record of `SomeClass`.
struct SomeData {
  int32_t someInt = 0;
  platform::Ref<platform::SceneObject> someObject;
  SomeType someType = SomeType::Type1;

  void VisitFields(platform::FieldVisitor& v);
};

/// No behaviour: its fields show a list of records and a list of references in a scene file.
class SomeClass : public platform::Component {
 public:
  std::vector<SomeData> someDataList;
  std::vector<platform::Ref<platform::SceneObject>> someObjects;

  void VisitFields(platform::FieldVisitor& v) override;
};

}  // namespace ProgressBars::Examples
