// A build list from the input, over a copy of the game's scenes: read and registered.

#include "fuzz_support.h"

#include "platform/serialization/build_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Workspace::Get(/*withScenes=*/true).WriteContent("fuzz_list.json", data, size);
  fuzz::FuzzRuntime rt;
  try {
    platform::RegisterBuildList(rt.Get(), "fuzz_list.json");
  } catch (const platform::ContentError&) {
  }
  return 0;
}
