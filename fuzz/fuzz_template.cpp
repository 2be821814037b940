// A template file from the input: loaded, copied into a scene that plays a few frames, and
// saved again.

#include "fuzz_support.h"

#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Workspace::Get().WriteContent("templates/fuzz.json", data, size);
  fuzz::FuzzRuntime rt;
  platform::ContentLibrary& library = platform::ContentLibrary::Of(rt.Get());
  const platform::SceneObject* root = nullptr;
  try {
    root = &library.Template("templates/fuzz.json");
    (void)platform::SaveTemplate(library, const_cast<platform::SceneObject&>(*root));
  } catch (const platform::ContentError&) {
    return 0;
  }
  rt.Get().CreateScene("Fuzz");
  library.Instantiate(*root, nullptr);
  library.Instantiate(*root, nullptr);
  rt.Frames(2);
  return 0;
}
