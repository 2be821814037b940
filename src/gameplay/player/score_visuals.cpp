/*
 * Colours a player's model and drives its run animation from the stored input. The colour is
 * applied on request, the animation value on each entity update.
 */
#include "gameplay/player/score_visuals.h"

#include "core/constants.h"
#include "core/entity_system/entity.h"
#include "gameplay/player/input.h"

namespace GameCore::Player {

SHEARBALL_COMPONENT(GameCore::Player::PlayerScore)
SHEARBALL_COMPONENT(GameCore::Player::PlayerVisual)
SHEARBALL_COMPONENT(GameCore::Player::PlayerAnimator)

void PlayerVisual::SetRenderers(const platform::Color& color) {
  for (const auto& ref : renderers) {
    platform::MeshRenderer* r = ref.Get();
    if (!r) continue;  // missing entries are skipped
    // The colour goes into a local list that is then handed back whole, and every material in it
    // is tinted, so a renderer with several materials is coloured throughout.
    std::vector<platform::Material> copies = r->Materials();
    for (platform::Material& m : copies) m.color = color;
    r->SetMaterials(std::move(copies));
  }
}

void PlayerVisual::VisitFields(platform::FieldVisitor& v) {
  EntityComponent::VisitFields(v);
  platform::VisitList(v, "renderers", renderers);
}

// An input of (0.6, 0, 0.8) gives 1. InputData holds zero outside a match, so the value then falls
// to 0.
void PlayerAnimator::SetAnim() { MovementAnimation(glm::length(GetEntity()->GetComponent<InputData>().Input())); }

void PlayerAnimator::MovementAnimation(float speed) {
  _animator->SetFloat(Templates::Constants::AnimatorHashes::MoveSpeed, speed);
}

void PlayerAnimator::VisitFields(platform::FieldVisitor& v) {
  EntityComponent::VisitFields(v);
  v.Field("_animator", _animator);
}

}  // namespace GameCore::Player
