#pragma once
/// Animation controllers: bool and float parameters and states addressed by name hashes.
/// The front end reads the parameters to pose what it draws; the game only sets them.

#include "platform/scene/component.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Animator : public Component {
 public:
  /// Stable 32-bit hash of a parameter or state name (FNV-1a); the same everywhere.
  static int32_t StringToHash(std::string_view name);

  void SetBool(int32_t hash, bool value);
  bool GetBool(int32_t hash) const;
  void SetFloat(int32_t hash, float value);
  float GetFloat(int32_t hash) const;
  /// Starts the state `stateHash` from its beginning.
  void Play(int32_t stateHash);
  int32_t CurrentState() const { return state_; }
  /// Seconds since the current state started (advanced by the animator every frame).
  float StateTime() const { return stateTime_; }

  /// Parameters declared in content (names); parameters set without a declaration are
  /// kept as well, so a controller never refuses a value.
  std::vector<std::string> parameterNames;

  void OnUpdate() override;
  void VisitFields(FieldVisitor& v) override;

 private:
  struct Param {
    int32_t hash;
    float value;
  };
  Param* Find(int32_t hash);
  const Param* Find(int32_t hash) const;
  std::vector<Param> params_;
  int32_t state_ = 0;
  float stateTime_ = 0.0f;
};

}  // namespace platform
