/*
 * Shows game code driving progress bars in two ways. ExampleTree and ExampleTreeController use the
 * static lists of a bar type, while ExampleGOWithHealth calls one bar object through a reference.
 * When the health bar finishes, the controller replaces the tree and reports the new count to the
 * stage bar. Each class keeps its finish handler in a member, both to remove that same handler
 * later and to tell whether it is listening.
 */
#include "progress_bars/examples/usage_sketches.h"

namespace ProgressBars::Examples {

using Health = SceneLineProgressBar<HealthExampleTreeProgressBar>;
using Felled = SceneStageProgressBar<StageExampleTreeProgressBar>;

// ---------------------------------------------------------------------------
// [SECTION] ExampleTree
// ---------------------------------------------------------------------------

void ExampleTree::OnEnable() {
  if (onHealthFinished_) return;
  onHealthFinished_ = FinishHandler([](OnFinishProgress<HealthExampleTreeProgressBar>) {});
  Health::OnProgressFinished().Add(onHealthFinished_);
}

void ExampleTree::OnDisable() {
  if (!onHealthFinished_) return;
  Health::OnProgressFinished().Remove(onHealthFinished_);
  onHealthFinished_ = FinishHandler();
}

// Passes `maxHealth` as both the upper end and the present value, so the bar starts full.
void ExampleTree::Start() {
  currentHealth = maxHealth;
  healthInitData = InitialData<HealthExampleTreeProgressBar>(0.0f, maxHealth, maxHealth);
  Health::InitializeProgress().Invoke(healthInitData);
}

// Sends the remaining health, not the damage, and does not clamp it: 30 left and 50 damage sends
// -20.
void ExampleTree::ApplyDamage(float amount) {
  currentHealth -= amount;
  healthUpdateData = UpdateData<HealthExampleTreeProgressBar>(currentHealth);
  Health::UpdateProgress().Invoke(healthUpdateData);
}

// ---------------------------------------------------------------------------
// [SECTION] ExampleTreeController
// ---------------------------------------------------------------------------

void ExampleTreeController::OnEnable() {
  // One test covers both handlers, because they are set and cleared together.
  if (onHealthFinished_) return;
  // The handler captures `this`, so it must be off the list before the controller is destroyed.
  onHealthFinished_ = HealthHandler([this](OnFinishProgress<HealthExampleTreeProgressBar>) { InstantiateNewTree(); });
  onStageFinished_ = StageHandler([](OnFinishProgress<StageExampleTreeProgressBar>) {});
  Health::OnProgressFinished().Add(onHealthFinished_);
  Felled::OnProgressFinished().Add(onStageFinished_);
}

void ExampleTreeController::OnDisable() {
  if (!onHealthFinished_) return;
  Health::OnProgressFinished().Remove(onHealthFinished_);
  Felled::OnProgressFinished().Remove(onStageFinished_);
  onHealthFinished_ = HealthHandler();
  onStageFinished_ = StageHandler();
}

void ExampleTreeController::Start() {
  stageInitData = InitialData<StageExampleTreeProgressBar>(0.0f, static_cast<float>(felledTreesCountToWin), 0.0f);
  Felled::InitializeProgress().Invoke(stageInitData);
}

void ExampleTreeController::InstantiateNewTree() {
  ++felledTreesCount;
  // Moving the old tree here keeps it alive while the finish notice is handled, which its own
  // ApplyDamage may have set off. The tree felled before it is released by this assignment.
  felledTree_ = std::move(currentTree_);
  // Empty if there was no current tree to fell.
  if (felledTree_) {
    felledTree_->FallDown();
    felledTree_->OnDisable();  // a felled tree no longer listens
  }
  currentTree_ = std::make_unique<ExampleTree>();
  // Enabled before Start, so the new tree already listens when it fills the health bar again.
  currentTree_->OnEnable();
  currentTree_->Start();
  // The stage bar gets the running total, not a step: the third felled tree sends 3.
  stageUpdateData = UpdateData<StageExampleTreeProgressBar>(static_cast<float>(felledTreesCount));
  Felled::UpdateProgress().Invoke(stageUpdateData);
}

// ---------------------------------------------------------------------------
// [SECTION] ExampleGOWithHealth
// ---------------------------------------------------------------------------

void ExampleGOWithHealth::OnEnable() {
  ExampleGOLineProgressBar* bar = healthBar.Get();
  // Without a bar `onDeath_` stays empty, so a later OnEnable can still attach.
  if (!bar || onDeath_) return;
  onDeath_ = platform::Delegate<>([this] { Death(); });
  bar->OnProgressFinished().Add(onDeath_);
}

void ExampleGOWithHealth::OnDisable() {
  if (!onDeath_) return;
  // The bar may be gone by now; the handler is cleared either way, so that OnEnable can attach
  // again.
  if (ExampleGOLineProgressBar* bar = healthBar.Get()) bar->OnProgressFinished().Remove(onDeath_);
  onDeath_ = platform::Delegate<>();
}

void ExampleGOWithHealth::Start() {
  // Starts from `currentHP` as it stands, so unlike the tree this object can begin with a partly
  // filled bar.
  if (ExampleGOLineProgressBar* bar = healthBar.Get()) bar->Initialize(0.0f, maxHP, currentHP);
}

void ExampleGOWithHealth::ApplyDamage(float damage) {
  currentHP -= damage;
  if (ExampleGOLineProgressBar* bar = healthBar.Get()) bar->UpdateCurrentProgress(currentHP);
}

}  // namespace ProgressBars::Examples
