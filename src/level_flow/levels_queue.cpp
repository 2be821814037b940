/*
 * Registers the levels queue as a data asset and maps its list and each entry's two fields to
 * their content names.
 */
#include "level_flow/levels_queue.h"

namespace Templates::LevelManagement {

SHEARBALL_DATA_ASSET(Templates::LevelManagement::LevelsQueue)

void PlayableLevel::VisitFields(platform::FieldVisitor& v) {
  v.Field("sceneName", sceneName);
  v.Field("isRepeatable", isRepeatable);
}

void LevelsQueue::VisitFields(platform::FieldVisitor& v) { platform::VisitList(v, "levels", levels); }

}  // namespace Templates::LevelManagement
