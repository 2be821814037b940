#include "gameplay/hair/hair_unit.h"

#include "core/constants.h"
#include "core/report_once.h"
#include "core/entity_system/entity.h"
#include "gameplay/player/score_visuals.h"
#include "platform/log/log.h"
#include "platform/physics/colliders.h"

namespace GameCore::Hairs {

SHEARBALL_COMPONENT(GameCore::Hairs::HairData)
SHEARBALL_COMPONENT(GameCore::Hairs::HairTrigger)
SHEARBALL_COMPONENT(GameCore::Hairs::HairSlice)

using platform::Delegate;
using platform::SceneObject;

void HairData::OnStart() { OnSliceAction.Add(Delegate<SceneObject*>::Bind<&HairData::Deactivate>(this)); }

void HairTrigger::OnStart() { _hairData = &RequireEntity().GetComponent<HairData>(); }

void HairTrigger::OnTriggerEnter(platform::Collider& other) {
  // Without its HairData (the start failed and said why) the unit cannot be cut.
  if (!_hairData || !_hairData->IsActive() || !other.GetSceneObject().CompareTag(Templates::Constants::Tags::Player)) return;
  _hairData->OnSliceAction.Invoke(&other.GetSceneObject());
}

void HairSlice::OnStart() {
  if (!_sliceEffect && Templates::ReportOnce::First(*GetRuntime(), "HairSlice._sliceEffect")) {
    platform::log::Error("GameCore.Hairs.HairSlice on '{}' (and any other unit like it): the field '_sliceEffect' "
                         "names no particle effect; cuts play no effect",
                         GetSceneObject().GetName().View());
  }
  HairData& data = RequireEntity().GetComponent<HairData>();
  data.OnSliceAction.Add(Delegate<SceneObject*>::Bind<&HairSlice::SetSlice>(this));
  data.OnSliceAction.Add(Delegate<SceneObject*>::Bind<&HairSlice::AddScore>(this));
}

void HairSlice::SetSlice(SceneObject* blade) {
  for (const auto& hair : _hairs)
    if (SceneObject* h = hair.Get()) h->SetActive(false);
  if (platform::ParticleSystem* effect = _sliceEffect.Get()) {
    // The blade's world rotation once (each read derives it along the blade's parents).
    const platform::Quaternion b = blade->GetTransform().Rotation();
    effect->GetTransform().SetRotation(platform::LookRotation(b * platform::vec::Forward, b * platform::vec::Up));
    effect->Play();
  }
}

void HairSlice::AddScore(SceneObject* blade) {
  if (auto* score = blade->GetComponent<Player::PlayerScore>()) score->ScoreAdd(_countScore);
}

void HairSlice::VisitFields(platform::FieldVisitor& v) {
  EntityComponent::VisitFields(v);
  platform::VisitList(v, "_hairs", _hairs);
  v.Field("_sliceEffect", _sliceEffect);
  v.Field("_countScore", _countScore, platform::Range{0, 1000});
}

}  // namespace GameCore::Hairs
