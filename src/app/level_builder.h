#pragma once
// Assembles the level flow around a match for the authoring tool: the start camera
// flight, the tap prompt, the finish screen, the level bars, the level sequence, the
// analytics forwarder and the shop of the start screen (level_builder_shop.h); and the
// preloader scene that resumes the stored level and starts the ads manager.

#include "gameplay/match/match_builder.h"
#include "level_flow/level_manager.h"

#include <string>

namespace shearball {

struct LevelFlowConfig {
  std::string levelsQueue = "data/levels_queue.json";
  Templates::LevelManagement::ScenesLoadType loadType = Templates::LevelManagement::ScenesLoadType::RandomAfterLinear;
  bool countBonusLevels = false;
  // The view of the whole body before the camera flies in. Short: with the second of flight,
  // the tap prompt shows within three seconds of opening the game, in the browser too.
  float startDelay = 0.5f;
};

/// Adds the level flow to a scene that `GameCore::BuildMatch` filled (during its build).
void BuildLevelFlow(platform::Scene& scene, const GameCore::BuiltMatch& match, const LevelFlowConfig& config);

/// Fills the first scene of the game: the level sequence and its preloader, and the
/// publisher services facade that lives for the whole run.
void BuildPreloader(platform::Scene& scene, const LevelFlowConfig& config);

}  // namespace shearball
