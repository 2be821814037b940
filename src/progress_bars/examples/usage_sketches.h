#pragma once
/// Usage sketches: plain classes (not scene components) that show how game code would own
/// values and drive bars. No scene holds them and the runtime never calls them; code (or a
/// test) makes them and calls their operations in the order a component would receive them:
/// `OnEnable`, `Start`, then the game's own calls, `OnDisable`.
///
/// - `ExampleTree`: a tree whose health is a `HealthExampleTreeProgressBar`, reached through
///   its static lists; it starts full (the bar counts down) and loses health by damage.
/// - `ExampleTreeController`: counts felled trees on a `StageExampleTreeProgressBar`. Each
///   time a tree's health bar empties, it makes a new tree, initializes its health bar and
///   moves the stage bar one tree on.
/// - `ExampleGOWithHealth`: a character holding its own `ExampleGOLineProgressBar`.
///
/// Each adds its handlers in `OnEnable` and removes exactly those in `OnDisable` or when it
/// is destroyed, so a handler never outlives the object it would call.

#include "progress_bars/examples/example_bars.h"

#include <memory>

namespace ProgressBars::Examples {

class ExampleTree {
 public:
  explicit ExampleTree(float maxHealth = 100.0f) : maxHealth(maxHealth), currentHealth(maxHealth) {}
  ~ExampleTree() { OnDisable(); }
  ExampleTree(const ExampleTree&) = delete;
  ExampleTree& operator=(const ExampleTree&) = delete;

  /// Adds a (still empty) handler to the health bar's finish list.
  void OnEnable();
  void OnDisable();
  /// Full health: the health bars are initialized with (0, maxHealth, maxHealth).
  void Start();
  /// Lowers the health by `amount` and sends it to the health bars.
  void ApplyDamage(float amount);
  /// What a felled tree would do (nothing in the sketch).
  void FallDown() {}

  float CurrentHealth() const { return currentHealth; }

 private:
  using FinishHandler = platform::Delegate<OnFinishProgress<HealthExampleTreeProgressBar>>;

  float maxHealth;
  float currentHealth;
  InitialData<HealthExampleTreeProgressBar> healthInitData;
  UpdateData<HealthExampleTreeProgressBar> healthUpdateData;
  FinishHandler onHealthFinished_;  // the handler added, to remove exactly it
};

class ExampleTreeController {
 public:
  explicit ExampleTreeController(int32_t felledTreesCountToWin = 5) : felledTreesCountToWin(felledTreesCountToWin) {}
  ~ExampleTreeController() { OnDisable(); }
  ExampleTreeController(const ExampleTreeController&) = delete;
  ExampleTreeController& operator=(const ExampleTreeController&) = delete;

  /// A new tree whenever a health bar empties; an empty handler on the stage bar's finish.
  void OnEnable();
  void OnDisable();
  /// The stage bar counts trees: (0, felledTreesCountToWin, 0).
  void Start();
  /// One more tree felled: a new tree with a full health bar, the stage bar moved on.
  void InstantiateNewTree();
  /// What the end of the game would do (nothing in the sketch).
  void FinishGame() {}

  int32_t FelledTreesCount() const { return felledTreesCount; }
  /// The tree made last, or null before the first was felled.
  ExampleTree* CurrentTree() const { return currentTree_.get(); }

 private:
  using HealthHandler = platform::Delegate<OnFinishProgress<HealthExampleTreeProgressBar>>;
  using StageHandler = platform::Delegate<OnFinishProgress<StageExampleTreeProgressBar>>;

  int32_t felledTreesCountToWin;
  int32_t felledTreesCount = 0;
  InitialData<StageExampleTreeProgressBar> stageInitData;
  UpdateData<StageExampleTreeProgressBar> stageUpdateData;
  std::unique_ptr<ExampleTree> currentTree_;
  // The tree felled last is kept one tree longer: its own damage call is still running
  // when the health bar's finish makes the next tree.
  std::unique_ptr<ExampleTree> felledTree_;
  HealthHandler onHealthFinished_;
  StageHandler onStageFinished_;
};

class ExampleGOWithHealth {
 public:
  ExampleGOWithHealth(platform::Ref<ExampleGOLineProgressBar> healthBar, float maxHP)
      : healthBar(healthBar), currentHP(maxHP), maxHP(maxHP) {}
  ~ExampleGOWithHealth() { OnDisable(); }
  ExampleGOWithHealth(const ExampleGOWithHealth&) = delete;
  ExampleGOWithHealth& operator=(const ExampleGOWithHealth&) = delete;

  /// Adds `Death` to the bar's own finish list.
  void OnEnable();
  void OnDisable();
  /// The bar is initialized with (0, maxHP, currentHP).
  void Start();
  /// Lowers the health by `damage` and sends it to the bar.
  void ApplyDamage(float damage);

  float CurrentHP() const { return currentHP; }

 private:
  /// What dying would do (nothing in the sketch).
  void Death() {}

  platform::Ref<ExampleGOLineProgressBar> healthBar;
  float currentHP;
  float maxHP;
  platform::Delegate<> onDeath_;
};

}  // namespace ProgressBars::Examples
