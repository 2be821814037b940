// Stored settings: reads from memory, durable writes (WAL + synchronous=FULL) into a
// temporary folder on the local disk, the per-write file check, and opening a store.

#include "platform/settings/settings.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::Settings;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "shearball-settings-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<std::string> Keys(int count) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) keys.push_back(fmt::format("progress/level-{:04}", i));
  return keys;
}

// A store holding `count` integer entries and `count` string entries of `textLength` bytes.
void Fill(Settings& s, const std::vector<std::string>& keys, size_t textLength) {
  for (size_t i = 0; i < keys.size(); ++i) {
    s.SetInt(keys[i], static_cast<int32_t>(i));
    s.SetString(keys[i] + "/name", std::string(textLength, 'n'));
  }
}

void BM_GetInt(benchmark::State& state) {
  TempFolder temp;
  Settings s(temp.Path());
  const std::vector<std::string> keys = Keys(static_cast<int>(state.range(0)));
  Fill(s, keys, 8);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.GetInt(keys[i], -1));
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_GetInt)->Arg(10)->Arg(100)->Arg(1000);

void BM_GetString(benchmark::State& state) {
  TempFolder temp;
  Settings s(temp.Path());
  std::vector<std::string> keys = Keys(100);
  Fill(s, keys, static_cast<size_t>(state.range(0)));
  for (std::string& k : keys) k += "/name";
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.GetString(keys[i]));
    if (++i == keys.size()) i = 0;
  }
}
// 15 bytes fit std::string's inline buffer; 64 bytes allocate the returned copy.
BENCHMARK(BM_GetString)->Arg(15)->Arg(64);

void BM_HasKey(benchmark::State& state) {
  TempFolder temp;
  Settings s(temp.Path());
  const std::vector<std::string> keys = Keys(100);
  Fill(s, keys, 8);
  const bool hit = state.range(0) != 0;
  const std::vector<std::string> probes = hit ? keys : Keys(200);  // level-0100.. are absent
  size_t i = hit ? 0 : 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.HasKey(probes[i]));
    if (++i == probes.size()) i = hit ? 0 : 100;
  }
  state.SetLabel(hit ? "present" : "absent");
}
BENCHMARK(BM_HasKey)->Arg(1)->Arg(0);

// One durable commit per call: the value changes every time.
void BM_SetIntDurable(benchmark::State& state) {
  TempFolder temp;
  Settings s(temp.Path());
  Fill(s, Keys(100), 8);
  int32_t value = 0;
  for (auto _ : state) s.SetInt("progress/coins", ++value);
}
BENCHMARK(BM_SetIntDurable)->UseRealTime();

void BM_SetStringDurable(benchmark::State& state) {
  TempFolder temp;
  Settings s(temp.Path());
  Fill(s, Keys(100), 8);
  std::string value(32, 'a');
  int n = 0;
  for (auto _ : state) {
    value[static_cast<size_t>(n++ % 32)] ^= 1;
    s.SetString("profile/name", value);
  }
}
BENCHMARK(BM_SetStringDurable)->UseRealTime();

// The value is already stored: what is left is the lookup and the check that the
// database file is still at its path (one stat).
void BM_SetIntUnchanged(benchmark::State& state) {
  TempFolder temp;
  Settings s(temp.Path());
  Fill(s, Keys(100), 8);
  s.SetInt("progress/coins", 7);
  for (auto _ : state) s.SetInt("progress/coins", 7);
}
BENCHMARK(BM_SetIntUnchanged);

// Opening validates the file (quick_check) and loads every entry.
void BM_Open(benchmark::State& state) {
  TempFolder temp;
  {
    Settings s(temp.Path());
    Fill(s, Keys(static_cast<int>(state.range(0))), 16);
  }
  for (auto _ : state) {
    Settings s(temp.Path());
    benchmark::DoNotOptimize(s.HasKey("progress/level-0000"));
  }
  state.SetLabel(fmt::format("{} entries", 2 * state.range(0)));
}
BENCHMARK(BM_Open)->Arg(10)->Arg(500)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
