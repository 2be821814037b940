/*
 * Keeps parameters as a list of hash and float pairs, searched linearly. Bools share that list as
 * 1 and 0, so a value set as one type can be read as the other. The current state is just a hash
 * with a clock that each frame advances.
 */
#include "platform/graphics/animator.h"

#include "platform/runtime/runtime.h"

namespace platform {

SHEARBALL_COMPONENT(platform::Animator)

int32_t Animator::StringToHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (const char c : name) {
    // Through uint8_t, because a negative char would sign-extend and change the hash where char is
    // signed.
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int32_t>(h);
}

Animator::Param* Animator::Find(int32_t hash) {
  for (Param& p : params_)
    if (p.hash == hash) return &p;
  return nullptr;
}

const Animator::Param* Animator::Find(int32_t hash) const {
  for (const Param& p : params_)
    if (p.hash == hash) return &p;
  return nullptr;
}

void Animator::SetFloat(int32_t hash, float value) {
  if (Param* p = Find(hash)) {
    p->value = value;
  } else {
    params_.push_back({hash, value});
  }
}

float Animator::GetFloat(int32_t hash) const {
  const Param* p = Find(hash);
  // An unknown parameter reads as 0, hence as false in GetBool.
  return p ? p->value : 0.0f;
}

void Animator::SetBool(int32_t hash, bool value) { SetFloat(hash, value ? 1.0f : 0.0f); }
bool Animator::GetBool(int32_t hash) const { return GetFloat(hash) != 0.0f; }

void Animator::Play(int32_t stateHash) {
  state_ = stateHash;
  stateTime_ = 0.0f;
}

void Animator::OnUpdate() { stateTime_ += GetRuntime()->Time().deltaTime; }

void Animator::VisitFields(FieldVisitor& v) {
  VisitList(v, "parameterNames", parameterNames);
  // Only an empty list is filled, so visiting again neither duplicates parameters nor resets their
  // values.
  if (params_.empty())
    for (const std::string& n : parameterNames) params_.push_back({StringToHash(n), 0.0f});
}

}  // namespace platform
