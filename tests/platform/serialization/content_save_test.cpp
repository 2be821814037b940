// Saving content: stable text (save after load gives the same bytes), ids that stay,
// placement tables with one row per copy, and the fields a save cannot write.

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>

#include <cmath>
#include <random>

#include "content_fixture.h"

namespace sertest {
namespace {

using testing::HasSubstr;

// Checks that saving and loading are exact inverses: scenes come from a file or are built in code,
// are saved as text, reloaded and saved again, and the two texts must match byte for byte. Copies
// made through the library are remembered with their template, which lets the saver write them as
// rows of a placement table, or packed when there are many. Other tests cover ids that survive
// renaming, values that cannot be written, and a write that fails half-way. The files written in
// SetUp must exist before a test asks for the unit template.
class ContentSave : public ContentTest {
 protected:
  void SetUp() override {
    Write("data/levels.json", kLevels);
    Write("templates/unit.json", kUnit);
    Write("sounds/cut.wav", "RIFF");
  }

  /// Saves `scene`, loads the text as a new scene and saves that: both texts must match.
  std::string SaveTwice(Scene& scene, const std::string& path = "saved.json") {
    // Saved before the reload, since loading the file makes another scene the active one. Callers
    // inspect the reloaded objects through ActiveScene(), not through the reference they passed
    // in.
    const std::string first = SaveScene(scene);
    WriteContentFile(library(), path, first);
    const std::string second = SaveScene(LoadFile(path, "Reloaded " + path));
    EXPECT_EQ(first, second);
    return first;
  }

  // Laid out exactly as the saver writes it, because it is compared byte for byte. The reward
  // template is null, so loading this asset needs no further file.
  static constexpr const char* kLevels = R"({
  "format": "shearball-asset",
  "version": 1,
  "type": "sertest.LevelsQueue",
  "fields": {
    "levels": [
      {
        "sceneName": "Level 1",
        "isRepeatable": false
      }
    ],
    "rewardTemplate": null
  }
}
)";

  // Also in the saver's own layout. The scale of 2 matters to the tests below: a copy counts as
  // having its own scale only if it differs from this.
  static constexpr const char* kUnit = R"({
  "format": "shearball-template",
  "version": 1,
  "root": {
    "id": 1,
    "name": "Unit",
    "scale": [2, 2, 2],
    "components": [
      {
        "type": "sertest.Link",
        "fields": {
          "child": {"object": 2},
          "marker": {"object": 2, "component": "sertest.Marker"},
          "points": 1,
          "levels": {"asset": "data/levels.json"}
        }
      }
    ],
    "children": [
      {
        "id": 2,
        "name": "Tip",
        "position": [0, 1, 0],
        "components": [
          {
            "type": "sertest.Marker",
            "fields": {
              "value": 5
            }
          }
        ]
      }
    ]
  }
}
)";
};

// The saver's own layout, with every kind of field and a placement table.
constexpr const char* kGolden = R"({
  "format": "shearball-scene",
  "version": 1,
  "objects": [
    {
      "id": "holder",
      "name": "Holder",
      "tag": "Player",
      "layer": 3,
      "active": false,
      "position": [1, 2.5, -3],
      "rotation": [0, 0.7071068, 0, 0.7071068],
      "scale": [1, 0.25, 1],
      "components": [
        {
          "type": "sertest.Probe",
          "fields": {
            "flag": true,
            "count": -42,
            "speed": 0.1,
            "label": "héllo \"q\"\n",
            "offset": [1, -1],
            "direction": [0, 0, 1e-07],
            "turn": [0, 0, 0.38268343, 0.9238795],
            "tint": [1, 0.5019608, 0, 0.2509804],
            "mood": 7,
            "target": {"object": 7},
            "marker": {"object": "holder", "component": 2},
            "targets": [
              {"object": 7},
              null,
              {"template": "templates/unit.json"}
            ],
            "tuning": {
              "level": 3,
              "label": "hard",
              "home": {
                "at": [4, 5, 6],
                "wait": 0.1,
                "marker": {"object": 7}
              }
            },
            "route": [
              {
                "at": [1, 0, 0],
                "wait": 1,
                "marker": null
              }
            ],
            "numbers": [3, 1, 2],
            "names": [
              "a",
              "b"
            ],
            "levels": {"asset": "data/levels.json"},
            "spawnTemplate": {"template": "templates/unit.json"},
            "sound": "sounds/cut.wav"
          }
        },
        {
          "type": "sertest.Marker",
          "enabled": false,
          "fields": {
            "value": 9
          }
        },
        {
          "type": "sertest.Marker",
          "fields": {
            "value": 0
          }
        }
      ],
      "children": [
        {
          "id": 7,
          "name": "Child",
          "rotation": [0.2, 0.3, 0.4, 0.84261495]
        }
      ],
      "placements": [
        {
          "template": "templates/unit.json",
          "columns": ["position", "rotation"],
          "rows": [
            "1 0 0 0 0 0 1",
            ["2 0 0 0 0.7071068 0 0.7071068", {"sertest.Link.points": 3, "Tip/@position": [0, 2, 0]}]
          ]
        }
      ]
    }
  ]
}
)";

TEST_F(ContentSave, SavingALoadedFileGivesTheSameBytes) {
  Write("golden.json", kGolden);
  Scene& scene = LoadFile("golden.json");
  // The text holds the saver's less obvious choices. The holder has two Markers, so the reference
  // to the second one uses its index, 2, in place of a type name. "enabled" is written only for
  // the disabled Marker. Colours are written as fractions, so 0.5019608 stands for 128 of 255.
  EXPECT_EQ(SaveScene(scene), kGolden);
  WriteContentFile(library(), "copy/golden.json", SaveScene(scene));
  EXPECT_EQ(ReadBack("copy/golden.json"), kGolden);

  // The cast is needed because Template() returns a const object while SaveTemplate takes a
  // mutable one.
  EXPECT_EQ(SaveTemplate(library(), const_cast<SceneObject&>(library().Template("templates/unit.json"))), kUnit);
  EXPECT_EQ(SaveDataAsset(library(), *library().Asset("data/levels.json")), kLevels);
}

TEST_F(ContentSave, ScenesBuiltInCodeReloadToTheSameText) {
  // A fixed seed, so that a failure can be repeated with the same numbers.
  std::mt19937 random(7);
  std::normal_distribution<float> normal;
  std::uniform_real_distribution<float> uniform(-1000.0f, 1000.0f);
  Scene& scene = Load("Built", [&](Scene& s) {
    SceneObject& root = s.CreateObject("Root");
    Probe& probe = root.AddComponent<Probe>();
    root.AddComponent<Marker>();
    // The Probe is component 0 and the Markers are 1 and 2, so a reference to this one cannot be
    // told apart by type and must be saved by index.
    Marker& second = root.AddComponent<Marker>();
    // Arbitrary rotations: the loader normalises them, the saver must still be stable.
    for (int i = 0; i < 300; ++i) {
      SceneObject& child = s.CreateObject("Child", &root.GetTransform());
      child.GetTransform().SetLocalRotation(Quaternion(normal(random), normal(random), normal(random), normal(random)));
      // The factor of 1e-6 brings z below 0.001 in size, so very small numbers go through the text
      // as well as large ones.
      child.GetTransform().SetLocalPosition({uniform(random), uniform(random), uniform(random) * 1e-6f});
      child.AddComponent<Marker>().value = i;
    }
    // The float right next to one third; it survives only if enough digits are written to tell
    // neighbouring values apart.
    probe.speed = std::nextafter(1.0f / 3.0f, 1.0f);
    probe.turn = Quaternion(normal(random), normal(random), normal(random), normal(random));
    probe.marker = &second;
    probe.target = &root.ChildAt(2);
    probe.targets = {Ref<SceneObject>(&root.ChildAt(0)), Ref<SceneObject>(&root)};
    probe.route.resize(2);
    probe.route[1].marker = &root.ChildAt(299);
  });
  const std::string text = SaveTwice(scene);
  // New objects are named by their paths; repeated paths are numbered.
  EXPECT_THAT(text, HasSubstr("\"id\": \"Root\""));
  EXPECT_THAT(text, HasSubstr("\"id\": \"Root/Child\""));
  EXPECT_THAT(text, HasSubstr("\"id\": \"Root/Child (2)\""));
  // The first of the equal paths stays bare and the second gets "(2)", so the child at index 299
  // is number 300. In the same way ChildAt(2) is "Root/Child (3)" below.
  EXPECT_THAT(text, HasSubstr("\"id\": \"Root/Child (300)\""));
  EXPECT_THAT(text, HasSubstr("\"marker\": {\"object\": \"Root\", \"component\": 2}"));
  EXPECT_THAT(text, HasSubstr("\"target\": {\"object\": \"Root/Child (3)\"}"));

  const Scene& reloaded = *runtime_.ActiveScene();
  const Probe& p = *reloaded.Root(0).GetComponent<Probe>();
  // Exact equality on purpose: a value off by a single step would fail.
  EXPECT_EQ(p.speed, std::nextafter(1.0f / 3.0f, 1.0f)) << "floats come back bit for bit";
  EXPECT_EQ(p.target.Get(), &reloaded.Root(0).ChildAt(2));
  EXPECT_EQ(p.route[1].marker.Get(), &reloaded.Root(0).ChildAt(299));
  EXPECT_EQ(p.marker.Get(), &reloaded.Root(0).ComponentAt(2));
}

TEST_F(ContentSave, IdsStayWhenObjectsAreRenamedOrMoved) {
  Write("s.json", SceneText(R"({"id": "a", "name": "A"}, {"id": 5, "name": "B"})"));
  Scene& scene = LoadFile("s.json");
  scene.Root(0).SetName("Renamed");
  // Moving B under A changes its path but not its id; the deeper indent in the text expected below
  // comes from the new parent.
  scene.Root(1).GetTransform().SetParent(&scene.Root(0).GetTransform());
  scene.CreateObject("New");
  // This save also gives the new object an id, made from its path, and that id is remembered for
  // later saves.
  const std::string text = SaveScene(scene);
  EXPECT_THAT(text, HasSubstr("\"id\": \"a\",\n      \"name\": \"Renamed\""));
  // A numeric id stays a number and is not turned into quoted text.
  EXPECT_THAT(text, HasSubstr("\"id\": 5,\n          \"name\": \"B\""));
  EXPECT_THAT(text, HasSubstr("\"id\": \"New\""));
  // The new object keeps the id it was given, even after a rename.
  for (size_t i = 0; i < scene.RootCount(); ++i)
    if (scene.Root(i).GetName() == "New") scene.Root(i).SetName("Newer");
  EXPECT_THAT(SaveScene(scene), HasSubstr("\"id\": \"New\",\n      \"name\": \"Newer\""));
}

TEST_F(ContentSave, CopiesOfTemplatesAreSavedAsOneRowEach) {
  const SceneObject& unit = library().Template("templates/unit.json");
  Scene& scene = Load("Placed", [&](Scene& s) {
    SceneObject& holder = s.CreateObject("Hairs");
    holder.GetTransform().SetLocalPosition({0, 5, 0});
    s.CreateObject("Plain", &holder.GetTransform());
    // "Plain" is child 0, so the copy with x = i is child i + 1, and ChildAt(3) below is the copy
    // at x = 2.
    for (int i = 0; i < 6; ++i) {
      SceneObject& copy = library().Instantiate(unit, &holder.GetTransform());
      copy.GetTransform().SetLocalPosition({static_cast<float>(i), 0.5f, 0});
    }
    // Changed copies: a field, a child's placement and name, the root's scale.
    holder.ChildAt(3).GetComponent<Link>()->points = 9;
    holder.ChildAt(4).ChildAt(0).GetTransform().SetLocalPosition({0, 3, 0});
    holder.ChildAt(4).ChildAt(0).SetName("Long tip");
    // One copy with a scale other than the template's 2 is enough to add the "scale" column, and
    // then every row has to give its scale.
    holder.ChildAt(6).GetTransform().SetLocalScale({1, 1, 1});
    // Something outside refers into a copy: that copy (and those before it) need ids.
    SceneObject& watcher = s.CreateObject("Watcher");
    // Points at the Tip of the copy at x = 1. Rows carry no ids, so that copy has to be written as
    // an ordinary object. Ordinary children load before the rows, so the copy at x = 0 is written
    // out too, or the order of the children would change.
    watcher.AddComponent<Probe>().target = &holder.ChildAt(2).ChildAt(0);
  });
  const std::string text = SaveTwice(scene);
  // The table starts at x = 2, the first copy after the one that is referred to. An override holds
  // only what differs from the template, while position, rotation and scale of the root go into
  // the row itself.
  EXPECT_THAT(text, HasSubstr(R"(          "template": "templates/unit.json",
          "columns": ["position", "rotation", "scale"],
          "rows": [
            ["2 0.5 0 0 0 0 1 2 2 2", {"sertest.Link.points": 9}],
            ["3 0.5 0 0 0 0 1 2 2 2", {"Tip/@name": "Long tip", "Tip/@position": [0, 3, 0]}],
            "4 0.5 0 0 0 0 1 2 2 2",
            "5 0.5 0 0 0 0 1 1 1 1"
          ]
)"));
  // The id is the path with the number of the copy: the second "Unit" under "Hairs".
  EXPECT_THAT(text, HasSubstr("\"target\": {\"object\": \"Hairs/Unit (2)/Tip\"}"));

  // The reloaded copies are the same objects again, remembered as copies.
  const SceneObject& hairs = runtime_.ActiveScene()->Root(0);
  // "Plain" and six copies, whether written as objects or as rows, in the order they had before
  // saving.
  ASSERT_EQ(hairs.ChildCount(), 7u);
  EXPECT_EQ(hairs.ChildAt(3).GetComponent<Link>()->points, 9);
  EXPECT_EQ(hairs.ChildAt(4).ChildAt(0).GetName(), "Long tip");
  EXPECT_EQ(hairs.ChildAt(4).ChildAt(0).GetTransform().LocalPosition(), Vector3(0, 3, 0));
  EXPECT_EQ(hairs.ChildAt(5).GetComponent<Link>()->child.Get(), &hairs.ChildAt(5).ChildAt(0));
  // Child 2 went through the file as an ordinary object, so the library no longer knows it as a
  // copy; child 3 came from a row and is known.
  EXPECT_EQ(library().InstanceTemplateOf(hairs.ChildAt(2)), nullptr) << "written as an ordinary object";
  EXPECT_NE(library().InstanceTemplateOf(hairs.ChildAt(3)), nullptr);
}

// Baked hair: thousands of copies of one template are packed, reload within a rounding of
// where they were, keep their overrides, and save to the same bytes again.
TEST_F(ContentSave, LongRunsOfCopiesArePackedAndLoadBackWhereTheyWere) {
  const SceneObject& unit = library().Template("templates/unit.json");
  std::mt19937 random(3);
  std::normal_distribution<float> normal;
  std::uniform_real_distribution<float> uniform(-12.0f, 12.0f);
  std::vector<Vector3> positions;
  std::vector<Quaternion> rotations;
  for (int i = 0; i < 1500; ++i) {
    positions.emplace_back(uniform(random), uniform(random), uniform(random));
    // Arbitrary turns, and the surface turns of baked hair (no twist about up).
    rotations.push_back(i % 2 ? glm::normalize(Quaternion(normal(random), normal(random), normal(random), normal(random)))
                              : FromToRotation(vec::Up, glm::normalize(positions.back())));
  }
  Scene& scene = Load("Baked", [&](Scene& s) {
    SceneObject& holder = s.CreateObject("Hairs");
    for (size_t i = 0; i < positions.size(); ++i) {
      SceneObject& copy = library().Instantiate(unit, &holder.GetTransform());
      copy.GetTransform().SetLocalPosition(positions[i]);
      copy.GetTransform().SetLocalRotation(rotations[i]);
    }
    // The holder has no other children here, so the index of a child is also its row number in
    // "overrides".
    holder.ChildAt(10).GetComponent<Link>()->points = 9;
    holder.ChildAt(1499).ChildAt(0).SetName("Long tip");
  });
  const std::string text = SaveTwice(scene);
  // The coordinates lie between -12 and 12, within the bounds of 16 that the saver states. No copy
  // changed its scale, so that column is left out.
  EXPECT_THAT(text, HasSubstr(R"("columns": ["position", "rotation"],
          "count": 1500,
          "bounds": 16,
          "packed": [)"));
  // Overrides stand in a list beside the packed data, each with its row number, so the two changed
  // copies do not force the other rows back into text.
  EXPECT_THAT(text, HasSubstr(R"("overrides": [
            [10, {"sertest.Link.points": 9}],
            [1499, {"Tip/@name": "Long tip"}]
          ])"));
  EXPECT_THAT(text, testing::Not(HasSubstr("\"rows\"")));

  const SceneObject& hairs = runtime_.ActiveScene()->Root(0);
  ASSERT_EQ(hairs.ChildCount(), positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    const Transform& t = hairs.ChildAt(i).GetTransform();
    // Packing rounds the coordinates, so the test allows an error of 16 / 32768, about 0.0005,
    // over the length of the whole difference.
    ASSERT_LE(glm::length(t.LocalPosition() - positions[i]), 16.0f / 32768.0f) << "row " << i;
    const Quaternion& q = t.LocalRotation();
    const Quaternion& r = rotations[i];
    // A quaternion and its negative describe the same turn, and packing may return either one, so
    // the smaller of the two distances is what counts.
    ASSERT_LT(std::min(glm::length(glm::vec4(q.x - r.x, q.y - r.y, q.z - r.z, q.w - r.w)),
                       glm::length(glm::vec4(q.x + r.x, q.y + r.y, q.z + r.z, q.w + r.w))),
              1e-4f)
        << "row " << i;
    ASSERT_NE(library().InstanceTemplateOf(hairs.ChildAt(i)), nullptr) << "row " << i;
  }
  EXPECT_EQ(hairs.ChildAt(10).GetComponent<Link>()->points, 9);
  // The neighbour of the changed row keeps the template's value, so the override landed on exactly
  // one copy.
  EXPECT_EQ(hairs.ChildAt(11).GetComponent<Link>()->points, 1);
  EXPECT_EQ(hairs.ChildAt(1499).ChildAt(0).GetName(), "Long tip");
}

// What the saver packs and what it keeps as text rows.
TEST_F(ContentSave, ShortScaledOrFarRunsStayTextRows) {
  const SceneObject& unit = library().Template("templates/unit.json");
  struct Case {
    const char* what;
    int copies;
    Vector3 scale;      // of the last copy
    float farthest;     // coordinate of the last copy
    const char* expect;
  };
  // Each case departs from the first in one respect. 1000 copies are packed and 999 are not; a
  // scale of 2 equals the template's and does not count as changed, while a scale of 1 needs a
  // column of its own; and one copy at 2,000,000 keeps the whole run as text.
  const Case cases[] = {
      {"a long run", 1000, Vector3(2.0f), 3.0f, "\"packed\""},
      {"a short run", 999, Vector3(2.0f), 3.0f, "\"rows\""},
      {"a copy with a scale of its own", 1000, Vector3(1.0f), 3.0f, "\"columns\": [\"position\", \"rotation\", \"scale\"]"},
      {"a copy beyond the packed bounds", 1000, Vector3(2.0f), 2e6f, "\"rows\""},
  };
  for (const Case& c : cases) {
    Scene& scene = Load(c.what, [&](Scene& s) {
      SceneObject& holder = s.CreateObject("Hairs");
      for (int i = 0; i < c.copies; ++i)
        library().Instantiate(unit, &holder.GetTransform()).GetTransform().SetLocalPosition({0.001f * i, 1.0f, 0.0f});
      // Only the last copy is altered, after the loop has placed them all, so a single exception
      // decides the form of the whole table.
      holder.ChildAt(holder.ChildCount() - 1).GetTransform().SetLocalScale(c.scale);
      holder.ChildAt(holder.ChildCount() - 1).GetTransform().SetLocalPosition({c.farthest, 0.0f, 0.0f});
    });
    // The second save inside SaveTwice shows that either form loads back and leads to the same
    // choice again.
    EXPECT_THAT(SaveTwice(scene), HasSubstr(c.expect)) << c.what;
  }
}

TEST_F(ContentSave, ACopyWhoseReferenceIntoItselfChangedIsSavedAsAnObject) {
  const SceneObject& unit = library().Template("templates/unit.json");
  Scene& scene = Load("Placed", [&](Scene& s) {
    SceneObject& holder = s.CreateObject("Hairs");
    SceneObject& copy = library().Instantiate(unit, &holder.GetTransform());
    copy.GetComponent<Link>()->child = &copy;  // a row cannot say "this copy's root"
  });
  const std::string text = SaveTwice(scene);
  // The copy loses its row altogether: it is written out in full, with an id that its own
  // reference can name.
  EXPECT_THAT(text, testing::Not(HasSubstr("placements")));
  EXPECT_THAT(text, HasSubstr("\"child\": {\"object\": \"Hairs/Unit\"}"));
}

TEST_F(ContentSave, FieldsThatCannotBeWrittenAreNamed) {
  // Belongs to no scene, so no saved file can hold it. It is declared out here so that it outlives
  // the scenes that refer to it.
  SceneObject loose("Loose");
  struct Case {
    const char* what;
    std::function<void(Probe&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"a reference to an object of no file", [&](Probe& p) { p.target = &loose; },
       "scene 'Level': object 'Holder', component sertest.Probe, field 'target': refers to object 'Loose', which is "
       "not saved with this file (only its own objects, template roots and their components can be referred to)"},
      {"a number that is not finite",
       [](Probe& p) {
         // The bad number sits in the second element, so the message has to lead through the list
         // to "route[1].wait".
         p.route.resize(2);
         p.route[1].wait = std::nanf("");
       },
       "scene 'Level': object 'Holder', component sertest.Probe, field 'route[1].wait': the value is not a finite "
       "number; it cannot be saved"},
      {"a vector that is not finite", [](Probe& p) { p.direction.y = INFINITY; },
       "scene 'Level': object 'Holder', component sertest.Probe, field 'direction': the value is not a finite "
       "number; it cannot be saved"},
      {"text that is not UTF-8",
       [](Probe& p) {
         // The byte 0xff cannot occur in UTF-8 at all; the good entry before it shows that the
         // index in the message is the right one.
         p.names = {"ok", "\xff"};
       },
       "scene 'Level': object 'Holder', component sertest.Probe, field 'names[1]': the text is not valid UTF-8; it "
       "cannot be saved"},
      {"a data asset made in code", [](Probe& p) { p.levels = AssetRef<LevelsQueue>(std::make_shared<LevelsQueue>()); },
       "scene 'Level': object 'Holder', component sertest.Probe, field 'levels': the data asset was made in code, not "
       "loaded from a file: there is no path to save"},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh scene with one Probe, so a fault planted by one case cannot show up
    // in the next.
    Scene& scene = Load("Level", [&](Scene& s) { c.spoil(s.CreateObject("Holder").AddComponent<Probe>()); });
    try {
      SaveScene(scene);
      ADD_FAILURE() << "no error for " << c.what;
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.what;
    }
  }
}


// A write that fails half-way (here a file size limit, as a full disk would) leaves the old
// file whole and no temporary file behind; a link standing where a temporary file might go
// is never written through.
TEST_F(ContentSave, AFailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  const std::string old = "{\"old\": true}\n";
  Write("levels/a.json", old);
  // The target does not exist, so if the writer opened this name and followed the link,
  // outside.txt would appear and the check below would catch it.
  std::filesystem::create_symlink(base_ / "outside.txt", root_ / "levels/a.json.saving");
  // 64 KiB against a limit of 4096 bytes, so the write starts but cannot finish.
  const std::string big(64 * 1024, 'x');
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  // By default this signal ends the process when the limit is passed; ignored, it lets the write
  // return an error that the code can report.
  const sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = before;
  // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be put
  // back without special rights.
  limit.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::string message;
  try {
    WriteContentFile(library(), "levels/a.json", big);
  } catch (const ContentError& e) {
    message = e.what();
  }
  // Limit and signal handler apply to the whole process, so they are restored before the checks;
  // any file the test run writes would otherwise be cut off too.
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, handler);
  EXPECT_THAT(message, HasSubstr("levels/a.json: writing failed ("));
  EXPECT_EQ(ReadBack("levels/a.json"), old);
  // exists() follows links, so this asks about the file outside the root and not about the link
  // itself.
  EXPECT_FALSE(std::filesystem::exists(base_ / "outside.txt"));
  size_t files = 0;
  // The planted link is left out of the count, so only levels/a.json may remain.
  for (const auto& e : std::filesystem::directory_iterator(root_ / "levels")) files += !e.is_symlink();
  EXPECT_EQ(files, 1u) << "a temporary file was left";

  // The link still stands in the folder, and the write must succeed in spite of it.
  WriteContentFile(library(), "levels/a.json", big);  // room again
  EXPECT_EQ(ReadBack("levels/a.json"), big);
}

}  // namespace
}  // namespace sertest
