// Seeds for the fuzz targets, from the game's own content: every scene (its placement
// tables cut to a few rows, so each run stays quick), template, data asset and the build
// list; and settings databases as the game leaves them, at the limits of their values.
//
//   make_seeds CONTENT_DIR OUT_DIR    writes OUT_DIR/<target>/<name>

#include "platform/settings/settings.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Binary mode keeps the bytes as stored, which matters for the settings databases. A file that
// cannot be opened comes back as an empty string, with no error.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes missing parent folders first, because an ofstream does not create them; an existing seed
// of the same name is overwritten.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Placement tables keep their first rows only.
void Trim(Json& j) {
  if (j.is_object()) {
    if (auto rows = j.find("rows"); rows != j.end() && rows->is_array() && rows->size() > 3) {
      // Cut before the walk below, so dropped rows are never visited: a table of 10 rows keeps
      // rows 0 to 2, while one of 3 or fewer is left alone.
      rows->erase(rows->begin() + 3, rows->end());
    }
    for (auto& [key, value] : j.items()) Trim(value);
  } else if (j.is_array()) {
    for (auto& value : j) Trim(value);
  }
}

void Copy(const fs::path& folder, const fs::path& out) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".json") Write(out / e.path().filename(), Read(e.path()));
}

void Store(const fs::path& out, const std::string& name, void (*fill)(platform::Settings&)) {
  const fs::path folder = out / ("tmp-" + name);
  // A folder left by an interrupted run would otherwise carry old keys into this seed.
  fs::remove_all(folder);
  {
    // The inner block destroys the settings object before its file is read and its folder removed,
    // so the seed is taken after the store has been let go.
    platform::Settings s(folder);
    fill(s);
  }
  Write(out / name, Read(folder / platform::Settings::kFileName));
  fs::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_seeds CONTENT_DIR OUT_DIR\n";
    return 2;
  }
  const fs::path content = argv[1];
  const fs::path out = argv[2];
  for (const auto& e : fs::directory_iterator(content / "scenes")) {
    // Entries are not filtered by extension here, so the scenes folder must hold JSON only: parse
    // throws on anything else and ends the run.
    Json scene = Json::parse(Read(e.path()));
    Trim(scene);
    Write(out / "fuzz_scene" / e.path().filename(), scene.dump());
  }
  Copy(content / "templates", out / "fuzz_template");
  Copy(content / "data", out / "fuzz_asset");
  Write(out / "fuzz_build_list" / "build_list.json", Read(content / "build_list.json"));

  const fs::path settings = out / "fuzz_settings";
  fs::create_directories(settings);
  Store(settings, "empty.db", [](platform::Settings&) {});
  Store(settings, "played.db", [](platform::Settings& s) {
    s.SetInt("CurrentLevelIndex", 6);
    s.SetInt("CurrentDisplayLevelNumber", 7);
    s.SetInt("IsLevelCirclePassed", 0);
    s.SetInt("UpdateBarProgress", 2);
    s.SetInt("PassedLevelsCount", 6);
    s.SetInt("FirstDisplayLevelNumber", 6);
  });
  Store(settings, "limits.db", [](platform::Settings& s) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    s.SetInt("CurrentLevelIndex", kMax);
    s.SetInt("CurrentDisplayLevelNumber", kMax);
    s.SetInt("IsLevelCirclePassed", 1);
    s.SetInt("UpdateBarProgress", kMax);
    s.SetInt("PassedLevelsCount", kMax);
    s.SetInt("FirstDisplayLevelNumber", std::numeric_limits<int32_t>::min());
  });
  Store(settings, "kinds.db", [](platform::Settings& s) {
    // Keys that the seeds above store as whole numbers get odd values here: the level index as
    // text, the display number as a fraction, a bar progress that is not a number and a count
    // below zero.
    s.SetString("CurrentLevelIndex", "3");
    s.SetFloat("CurrentDisplayLevelNumber", 2.5f);
    s.SetFloat("UpdateBarProgress", std::numeric_limits<float>::quiet_NaN());
    s.SetInt("PassedLevelsCount", -5);
    s.SetString("IsAdsEnabled", "");
  });
  std::cout << "seeds written to " << out.string() << "\n";
  return 0;
}
