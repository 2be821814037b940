// A data asset file from the input: loaded and saved again.

#include "fuzz_support.h"

#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"

// Each input gets a new runtime, so no loaded asset carries over. ContentError is an accepted
// answer from loading or saving; any other exception escapes and stops the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Workspace::Get().WriteContent("data/fuzz.json", data, size);
  fuzz::FuzzRuntime rt;
  platform::ContentLibrary& library = platform::ContentLibrary::Of(rt.Get());
  try {
    std::shared_ptr<platform::DataAsset> asset = library.Asset("data/fuzz.json");
    (void)platform::SaveDataAsset(library, *asset);
  } catch (const platform::ContentError&) {
  }
  return 0;
}
