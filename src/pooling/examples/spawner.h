#pragma once
/// The pooler's example: placed beside an `ObjectPooler` that has the pools "1", "2" and
/// "3" and the group "cubes", it spawns around its own position in an endless routine of
/// game time: after 0.5 s, one object of "1", of "2" and of "3" (0.5 s, 0.5 s and 1 s
/// apart), then three uniform draws from "cubes", then 0.5 s, and again (2.5 s and six
/// objects a round). Each spawn logs a line. It never returns an object: pools that return
/// by themselves take them back. Positions lie in the spawner's vertical plane: x grows by a
/// draw of −3..2, y by the sum of two such draws, z stays.
///
/// `PoolCounter` shows, for some pools, how many objects each has made and how many of them
/// are idle (the example's display, refreshed four times a second).

#include "platform/routine/routine.h"
#include "platform/scene/scene_object.h"
#include "platform/ui/text.h"

#include <string>
#include <vector>

namespace ObjectPooling {

class Spawner : public platform::Component {
 public:
  void OnStart() override;

 private:
  platform::Vector3 RndPosition();
  platform::Routine Spawn();
};

class PoolCounter : public platform::Component {
 public:
  // Editor-set.
  platform::Ref<platform::ui::Text> text;
  std::vector<std::string> poolTags;

  void OnStart() override;
  void VisitFields(platform::FieldVisitor& v) override;

 private:
  platform::Routine Refresh();
};

}  // namespace ObjectPooling
