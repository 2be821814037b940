#include "services/publisher_services.h"

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

#include <stdexcept>

namespace Services {

SHEARBALL_COMPONENT(Services::PublisherServices)

namespace {
// The facade of each thread's runtimes is the one created last that still lives; the
// runtime check keeps two runtimes of one thread apart.
thread_local platform::Ref<PublisherServices> gInstance;
}  // namespace

PublisherServices::PublisherServices(const PublisherServices& other) : Component(other) {}

PublisherServices::~PublisherServices() = default;

PublisherServices* PublisherServices::Find(const platform::Runtime* runtime) {
  PublisherServices* p = gInstance.Get();
  if (!p || !p->recorder_ || !runtime || p->GetRuntime() != runtime) return nullptr;
  return p;
}

PublisherServices* PublisherServices::Instance() { return Find(platform::Runtime::Current()); }

PublisherServices& PublisherServices::Create(platform::Runtime& runtime) {
  if (PublisherServices* p = Find(&runtime)) return *p;
  platform::Scene* scene = runtime.ActiveScene();
  if (!scene) throw std::logic_error("cannot create the publisher services facade: no scene is loaded");
  platform::SceneObject& object = scene->CreateObject("PublisherServices");
  PublisherServices& facade = object.AddComponent<PublisherServices>();
  // A scene being built creates its objects' components after the build; they keep
  // themselves before their first frame.
  if (!scene->IsBuilding()) runtime.KeepAcrossLoads(object);
  return facade;
}

void PublisherServices::OnCreated() {
  platform::Runtime& runtime = *GetRuntime();
  if (PublisherServices* existing = Find(&runtime); existing && existing != this) {
    platform::log::Info("The publisher services facade already runs on '{}'; the one on '{}' removes itself",
                        existing->GetSceneObject().GetName().View(), GetSceneObject().GetName().View());
    runtime.Destroy(*this);
    return;
  }
  recorder_ = std::make_unique<LevelEventRecorder>(runtime.GetSettings().Folder());
  gInstance = this;
}

void PublisherServices::OnStart() {
  // Not in OnCreated: a scene being built is walking its roots then, and moving one away
  // would make the walk skip the next.
  if (!recorder_) return;
  platform::SceneObject& object = GetSceneObject();
  if (object.GetTransform().Parent()) {
    platform::log::Error(
        "The publisher services facade on '{}' is not on a root object, so it cannot outlive its scene; put it on "
        "a root object of the first scene",
        object.GetName().View());
    return;
  }
  GetRuntime()->KeepAcrossLoads(object);
}

void PublisherServices::OnDestroyed() {
  if (gInstance.Id() == Id()) gInstance.Reset();
}

void PublisherServices::GameStarted(int32_t levelNumber) {
  if (recorder_) recorder_->GameStarted(levelNumber);
}

void PublisherServices::GameFinished(bool levelCompleted, float score) {
  if (recorder_) recorder_->GameFinished(levelCompleted, score);
}

}  // namespace Services
