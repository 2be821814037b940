#include "gameplay/hair/hair_unit.h"

#include "core/constants.h"
#include "core/report_once.h"
#include "core/entity_system/entity.h"
#include "gameplay/player/score_visuals.h"
#include "platform/log/log.h"
#include "platform/physics/colliders.h"

#include <cstdint>
#include <cstring>

namespace GameCore::Hairs {

SHEARBALL_COMPONENT(GameCore::Hairs::HairData)
SHEARBALL_COMPONENT(GameCore::Hairs::HairTrigger)
SHEARBALL_COMPONENT(GameCore::Hairs::HairSlice)

using platform::Delegate;
using platform::SceneObject;

namespace {
// The cut effect's turn depends on the blade's world rotation alone, and a blade cuts
// several units in a step without turning (57 a frame among 8 blades in dense hair): the
// thread keeps the last turns, each under the exact bits of the rotation it came from, so
// a hit returns the very bits `LookRotation` would.
struct BurstTurns {
  struct Entry {
    uint32_t blade[4];
    platform::Quaternion turn;
    bool used;
  };
  static constexpr uint32_t kEntries = 16;
  Entry entries[kEntries];
};
thread_local constinit BurstTurns tBurstTurns{};

platform::Quaternion BurstTurn(const platform::Quaternion& blade) {
  uint32_t bits[4];
  static_assert(sizeof bits == sizeof blade);
  std::memcpy(bits, &blade, sizeof bits);
  const uint64_t h = (uint64_t(bits[0] ^ bits[1]) << 32 | (bits[2] ^ bits[3])) * 0x9E3779B97F4A7C15ull;
  BurstTurns::Entry& e = tBurstTurns.entries[h >> 60];
  if (e.used && std::memcmp(e.blade, bits, sizeof bits) == 0) return e.turn;
  const platform::Quaternion turn = platform::LookRotation(blade * platform::vec::Forward, blade * platform::vec::Up);
  std::memcpy(e.blade, bits, sizeof bits);
  e.turn = turn;
  e.used = true;
  return turn;
}
}  // namespace

// The unit closes itself through its own event: once this handler has run, the trigger's IsActive
// test turns later blades away.
void HairData::OnStart() { OnSliceAction.Add(Delegate<SceneObject*>::Bind<&HairData::Deactivate>(this)); }

void HairTrigger::OnStart() { _hairData = &RequireEntity().GetComponent<HairData>(); }

void HairTrigger::OnTriggerEnter(platform::Collider& other) {
  // Without its HairData (the start failed and said why) the unit cannot be cut.
  if (!_hairData || !_hairData->IsActive() || !other.GetSceneObject().CompareTag(Templates::Constants::Tags::Player)) return;
  _hairData->OnSliceAction.Invoke(&other.GetSceneObject());
}

void HairSlice::OnStart() {
  // Reports and carries on, since strands and score work without an effect. The once-only key
  // keeps a field of such units from flooding the log.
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
    effect->GetTransform().SetRotation(BurstTurn(blade->GetTransform().Rotation()));
    effect->Play();
  }
}

void HairSlice::AddScore(SceneObject* blade) {
  // A blade without a PlayerScore still cuts the unit; the points are simply not credited.
  if (auto* score = blade->GetComponent<Player::PlayerScore>()) score->ScoreAdd(_countScore);
}

void HairSlice::VisitFields(platform::FieldVisitor& v) {
  EntityComponent::VisitFields(v);
  platform::VisitList(v, "_hairs", _hairs);
  v.Field("_sliceEffect", _sliceEffect);
  v.Field("_countScore", _countScore, platform::Range{0, 1000});
}

}  // namespace GameCore::Hairs
