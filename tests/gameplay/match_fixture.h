#pragma once
// A small match world: a sphere surface on the ground layer, the hub, the delayed calls,
// and helpers to add players and hair units.

#include "core/delay_handler.h"
#include "core/observer.h"
#include "gameplay/match/match_builder.h"
#include "platform/graphics/mesh_library.h"
#include "platform/graphics/renderer.h"
#include "platform/physics/colliders.h"

#include "support/runtime_fixture.h"

namespace testing_support {

class MatchTest : public RuntimeTest {
 protected:
  static constexpr float kRadius = 10.0f;

  /// Loads a scene with the surface and services, then `more` adds what the test needs.
  platform::Scene& LoadMatch(const std::function<void(platform::Scene&)>& more = {}) {
    return Load("Match", [this, more](platform::Scene& s) {
      services_ = &s.CreateObject("Services");
      services_->AddComponent<Templates::Observer>();
      services_->AddComponent<Templates::DelayHandler>();
      GameCore::MatchConfig config;
      config.surface.radius = kRadius;
      config.surface.detail = 24;
      runtime_.Service<platform::MeshLibrary>().Add("surface", GameCore::MakeSurfaceMesh(config));
      surface_ = &s.CreateObject("Surface");
      surface_->SetLayer(3);
      surface_->AddComponent<platform::MeshFilter>().meshName = "surface";
      surface_->AddComponent<platform::MeshCollider>();
      if (more) more(s);
    });
  }

  Templates::Observer& Hub() { return Templates::Observer::Instance(); }
  void StartMatch() { Hub().OnStartGame.Invoke(); }

  platform::SceneObject* services_ = nullptr;
  platform::SceneObject* surface_ = nullptr;
};

}  // namespace testing_support
