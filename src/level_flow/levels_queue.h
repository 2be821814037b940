#pragma once
/// The levels queue: the level scenes in playing order, a data asset of its own file
/// (docs/content-format.md, "Data asset files"):
///
///     {"format": "shearball-asset", "version": 1,
///      "type": "Templates.LevelManagement.LevelsQueue",
///      "fields": {"levels": [{"sceneName": "Level 1", "isRepeatable": false}, ...]}}

#include "platform/serialization/data_asset.h"

#include <string>
#include <vector>

namespace Templates::LevelManagement {

/// One entry of the queue.
struct PlayableLevel {
  /// The level's scene, as the scene build list names it.
  std::string sceneName;
  /// False: played only during the first circle through the queue.
  bool isRepeatable = true;

  void VisitFields(platform::FieldVisitor& v);
};

struct LevelsQueue : platform::DataAsset {
  std::vector<PlayableLevel> levels;

  void VisitFields(platform::FieldVisitor& v) override;
};

}  // namespace Templates::LevelManagement
