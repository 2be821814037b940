#pragma once
/// A player's points, the renderers that wear its colour, and its run animation.

#include "core/entity_system/entity_component.h"
#include "platform/graphics/animator.h"
#include "platform/graphics/renderer.h"

#include <vector>

namespace GameCore::Player {

/// The player's points in this match; sits on the blade's object and is held by the entity.
class PlayerScore : public Templates::EntitySystem::EntityComponent {
 public:
  int32_t GetScore() const { return _scoreCount; }
  void ScoreAdd(int32_t count) { _scoreCount += count; }

 private:
  int32_t _scoreCount = 0;
};

/// The renderers of the player's model that take the player's colour.
class PlayerVisual : public Templates::EntitySystem::EntityComponent {
 public:
  /// Gives every existing renderer its own copies of its materials, coloured `color`.
  void SetRenderers(const platform::Color& color);
  void VisitFields(platform::FieldVisitor& v) override;

  std::vector<platform::Ref<platform::MeshRenderer>> renderers;
};

/// Feeds the run animation: `MoveSpeed` = length of the input.
class PlayerAnimator : public Templates::EntitySystem::EntityComponent {
 public:
  void OnEntityUpdate() override { SetAnim(); }
  void SetAnim();
  void MovementAnimation(float speed);
  void VisitFields(platform::FieldVisitor& v) override;
  void SetAnimator(platform::Animator* animator) { _animator = animator; }

 private:
  platform::Ref<platform::Animator> _animator;
};

}  // namespace GameCore::Player
