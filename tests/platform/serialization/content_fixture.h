#pragma once
// Small component and data asset types with every kind of field, and a runtime fixture with
// a temporary content root. The types are registered in content_load_test.cpp.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/serialization/content_library.h"
#include "platform/serialization/data_asset.h"
#include "platform/serialization/scene_file.h"
#include "support/runtime_fixture.h"

namespace sertest {

using namespace platform;

enum class Mood : int32_t { Calm = 0, Cheerful = 2, Angry = 7 };
inline std::span<const EnumName> EnumNamesOf(Mood) {
  static constexpr EnumName kNames[] = {{"Calm", Mood::Calm}, {"Cheerful", Mood::Cheerful}, {"Angry", Mood::Angry}};
  return kNames;
}
// An enumeration that lists no names: files give its number only.
enum class Gear : int32_t { Low = 1, High = 2 };

// A nested record with a reference inside.
struct Waypoint {
  Vector3 at{0.0f};
  float wait = 0.0f;
  Ref<SceneObject> marker;
  void VisitFields(FieldVisitor& v) {
    v.Field("at", at);
    v.Field("wait", wait);
    v.Field("marker", marker);
  }
};

struct Tuning {
  int32_t level = 1;
  std::string label;
  Waypoint home;
  void VisitFields(FieldVisitor& v) {
    v.Field("level", level);
    v.Field("label", label);
    VisitRecord(v, "home", home);
  }
};

struct LevelEntry {
  std::string sceneName;
  bool isRepeatable = false;
  void VisitFields(FieldVisitor& v) {
    v.Field("sceneName", sceneName);
    v.Field("isRepeatable", isRepeatable);
  }
};

struct LevelsQueue : DataAsset {
  std::vector<LevelEntry> levels;
  Ref<SceneObject> rewardTemplate;
  void VisitFields(FieldVisitor& v) override {
    VisitList(v, "levels", levels);
    v.Field("rewardTemplate", rewardTemplate);
  }
};

// An asset that names another asset.
struct ShopData : DataAsset {
  int32_t price = 0;
  AssetRef<LevelsQueue> queue;
  void VisitFields(FieldVisitor& v) override {
    v.Field("price", price);
    v.Field("queue", queue);
  }
};

class Marker : public Component {
 public:
  int32_t value = 0;
  void VisitFields(FieldVisitor& v) override { v.Field("value", value); }
};

// Every kind of field the visitor knows.
class Probe : public Component {
 public:
  bool flag = false;
  int32_t count = 0;
  float speed = 0.0f;
  std::string label;
  Vector2 offset{0.0f};
  Vector3 direction{0.0f};
  Quaternion turn{1.0f, 0.0f, 0.0f, 0.0f};
  Color tint = Color::White();
  Mood mood = Mood::Calm;
  Ref<SceneObject> target;
  Ref<Marker> marker;
  std::vector<Ref<SceneObject>> targets;
  Tuning tuning;
  std::vector<Waypoint> route;
  std::vector<int32_t> numbers;
  std::vector<std::string> names;
  AssetRef<LevelsQueue> levels;
  Ref<SceneObject> spawnTemplate;
  AssetPath sound;

  int32_t countSeenWhenCreated = -1;  // fields are set before the moments run

  void OnCreated() override { countSeenWhenCreated = count; }

  void VisitFields(FieldVisitor& v) override {
    v.Field("flag", flag);
    v.Field("count", count);
    v.Field("speed", speed);
    v.Field("label", label);
    v.Field("offset", offset);
    v.Field("direction", direction);
    v.Field("turn", turn);
    v.Field("tint", tint);
    v.Field("mood", mood);
    v.Field("target", target);
    v.Field("marker", marker);
    VisitList(v, "targets", targets);
    VisitRecord(v, "tuning", tuning);
    VisitList(v, "route", route);
    VisitList(v, "numbers", numbers);
    VisitList(v, "names", names);
    v.Field("levels", levels);
    v.Field("spawnTemplate", spawnTemplate);
    v.Field("sound", sound);
  }
};

// Two enumerations, one with names and one without.
class Dial : public Component {
 public:
  Mood mood = Mood::Calm;
  Gear gear = Gear::Low;
  void VisitFields(FieldVisitor& v) override {
    v.Field("mood", mood);
    v.Field("gear", gear);
  }
};

// Lives in templates: refers to things inside its own copy.
class Link : public Component {
 public:
  Ref<SceneObject> child;
  Ref<Marker> marker;
  int32_t points = 1;
  AssetRef<LevelsQueue> levels;
  void VisitFields(FieldVisitor& v) override {
    v.Field("child", child);
    v.Field("marker", marker);
    v.Field("points", points);
    v.Field("levels", levels);
  }
};

// A runtime with a temporary content root.
class ContentTest : public testing_support::RuntimeTest {
 protected:
  ContentTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "shearball-content-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    base_ = pattern;
    root_ = base_ / "content";
    std::filesystem::create_directories(root_);
    library().SetRoot(root_);
  }
  ~ContentTest() override {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }

  ContentLibrary& library() { return ContentLibrary::Of(runtime_); }

  /// Writes a content file (folders made as needed).
  void Write(const std::string& path, const std::string& text) {
    const std::filesystem::path p = root_ / path;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string ReadBack(const std::string& path) const {
    std::ifstream in(root_ / path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  /// Loads scene file `path` as scene `name`, now.
  Scene& LoadFile(const std::string& path, const std::string& name = "Level") {
    runtime_.Catalog().Set(name, SceneFileBuilder(path));
    return runtime_.LoadSceneNow(name);
  }

  /// Loads `path` and returns the message of the ContentError it fails with ("" when none).
  std::string LoadError(const std::string& path) {
    std::string message;
    runtime_.Catalog().Set("Broken", [&](Scene& s) {
      try {
        LoadSceneFile(s, path);
      } catch (const ContentError& e) {
        message = e.what();
        throw;
      }
    });
    Scene& s = runtime_.LoadSceneNow("Broken");
    if (!message.empty()) {
      EXPECT_EQ(s.RootCount(), 0u) << "a failed load leaves an empty scene";
      EXPECT_TRUE(log_.Contains("Cannot load scene 'Broken': " + message)) << message;
    }
    return message;
  }

  std::filesystem::path base_;
  std::filesystem::path root_;
};

/// `text` as a JSON string literal.
inline std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

/// A scene file around `objects` (the text of the "objects" array's elements).
inline std::string SceneText(const std::string& objects) {
  return "{\"format\": \"shearball-scene\", \"version\": 1, \"objects\": [" + objects + "]}";
}

}  // namespace sertest
