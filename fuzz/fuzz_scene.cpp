// A scene file from the input: read, built and played for a few frames (every component's
// moments run on what the file set), then saved again.

#include "fuzz_support.h"

#include "platform/serialization/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Workspace::Get().WriteContent("scenes/fuzz.json", data, size);
  fuzz::FuzzRuntime rt;
  rt.Get().Catalog().Set("Fuzz", platform::SceneFileBuilder("scenes/fuzz.json"));
  platform::Scene& scene = rt.Get().LoadSceneNow("Fuzz");
  try {
    (void)platform::SaveScene(scene);
  } catch (const platform::ContentError&) {
  }
  rt.Frames(3);
  return 0;
}
