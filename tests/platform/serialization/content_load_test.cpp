// Loading content: every kind of field, templates, placement tables, shared data assets,
// the build list, and the runtime's handling of a scene that fails to load.

#include <gmock/gmock.h>

#include "content_fixture.h"
#include "platform/serialization/build_list.h"

// Writes small JSON files under a content root, loads them through the library, a scene load or
// the build list, and compares the resulting objects, or the exact error text, with what the file
// says. The registrations give the component and asset types the names that the "type" entries in
// the JSON use. A scene pulls in the assets and templates it names, and these pull in their own,
// so every referenced file has to be written before the load that reaches it. Copies of templates
// are checked for references that point into the copy, and the library's read counter shows what
// was reused from memory.
SHEARBALL_COMPONENT(sertest::Marker)
SHEARBALL_COMPONENT(sertest::Probe)
SHEARBALL_COMPONENT(sertest::Link)
SHEARBALL_COMPONENT(sertest::Dial)
SHEARBALL_DATA_ASSET(sertest::LevelsQueue)
SHEARBALL_DATA_ASSET(sertest::ShopData)

namespace sertest {
namespace {

using testing::ElementsAre;

// Names a reward template, so loading this asset also reads templates/reward.json. A test that
// uses it needs that file too, and has to count it among the files read.
constexpr const char* kLevelsQueue = R"({
  "format": "shearball-asset",
  "version": 1,
  "type": "sertest.LevelsQueue",
  "fields": {
    "levels": [
      {"sceneName": "Level 1", "isRepeatable": false},
      {"sceneName": "Level 2", "isRepeatable": true}
    ],
    "rewardTemplate": {"template": "templates/reward.json"}
  }
})";

// A unit: root with a Link that points at its own child and at the child's Marker.
constexpr const char* kUnitTemplate = R"({
  "format": "shearball-template",
  "version": 1,
  "root": {
    "id": 1,
    "name": "Unit",
    "scale": [2, 2, 2],
    "components": [
      {"type": "sertest.Link", "fields": {
        "child": {"object": 2},
        "marker": {"object": 2, "component": "sertest.Marker"},
        "points": 1,
        "levels": {"asset": "data/levels.json"}
      }}
    ],
    "children": [
      {"id": 2, "name": "Tip", "position": [0, 1, 0],
       "components": [{"type": "sertest.Marker", "fields": {"value": 5}}]}
    ]
  }
})";

class ContentLoad : public ContentTest {
 protected:
  // The files form a chain: the unit template names the level asset, and the level asset names the
  // reward template, so leaving one out breaks the load of those before it. The sound is four
  // letters only, as the tests look at nothing but the path kept in the field.
  void WriteCommonFiles() {
    Write("data/levels.json", kLevelsQueue);
    Write("templates/unit.json", kUnitTemplate);
    Write("templates/reward.json", R"({"format": "shearball-template", "version": 1, "root": {"name": "Reward"}})");
    Write("sounds/cut.wav", "RIFF");
  }
};

// References run ahead of the text here: the Probe names object 7 and the holder's Marker before
// either appears in the file. Loading therefore has to create all objects and components before it
// can resolve references. Ids may be strings ("holder") or numbers (7) in the same file.
TEST_F(ContentLoad, EveryKindOfFieldIsRead) {
  WriteCommonFiles();
  Write("scenes/all.json", SceneText(R"(
    {"id": "holder", "name": "Holder", "tag": "Player", "layer": 3, "position": [1, 2, 3],
     "rotation": [0, 0.70710677, 0, 0.70710677], "scale": [1, 2, 1],
     "components": [
       {"type": "sertest.Probe", "fields": {
         "flag": true, "count": 42, "speed": 2.5, "label": "héllo \"q\"",
         "offset": [1, -1], "direction": [0, 0, 1], "turn": [0, 0, 0.38268343, 0.9238795],
         "tint": "#ff800040", "mood": 7,
         "target": {"object": 7},
         "marker": {"object": "holder", "component": "sertest.Marker"},
         "targets": [{"object": 7}, null, {"object": "holder"}],
         "tuning": {"level": 3, "label": "hard", "home": {"at": [4, 5, 6], "wait": 0.5, "marker": {"object": 7}}},
         "route": [{"at": [1, 0, 0], "wait": 1}, {"at": [2, 0, 0], "marker": {"object": "holder"}}],
         "numbers": [3, 1, 2],
         "names": ["a", "b"],
         "levels": {"asset": "data/levels.json"},
         "spawnTemplate": {"template": "templates/unit.json"},
         "sound": "sounds/./cut.wav"
       }},
       {"type": "sertest.Marker", "enabled": false, "fields": {"value": 9}}
     ],
     "children": [
       {"id": 7, "name": "Child", "active": false, "euler": [0, 90, 0]}
     ]}
  )"));

  Scene& scene = LoadFile("scenes/all.json");
  ASSERT_EQ(scene.RootCount(), 1u);
  SceneObject& holder = scene.Root(0);
  SceneObject* child = scene.Find("Holder/Child");
  ASSERT_NE(child, nullptr);

  EXPECT_EQ(holder.GetTag(), "Player");
  EXPECT_EQ(holder.GetLayer(), 3);
  EXPECT_EQ(holder.GetTransform().LocalPosition(), Vector3(1, 2, 3));
  // The rotation is written x, y, z, w, so [0, 0.7071, 0, 0.7071] is a quarter turn about the up
  // axis, which carries forward to right. The digits are rounded, hence the approximate
  // comparison.
  EXPECT_TRUE(Approximately(holder.GetTransform().Forward(), vec::Right));
  EXPECT_EQ(holder.GetTransform().LocalScale(), Vector3(1, 2, 1));
  EXPECT_FALSE(child->ActiveSelf());
  // Uses the local rotation because the holder is turned by 90 degrees as well; in world space the
  // child would face backwards, 180 degrees round.
  EXPECT_TRUE(Approximately(child->GetTransform().LocalRotation() * vec::Forward, vec::Right)) << "euler degrees";

  Probe* p = holder.GetComponent<Probe>();
  Marker* m = holder.GetComponent<Marker>();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->IsEnabled());
  EXPECT_EQ(m->value, 9);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->count, 42);
  // Probe notes the count it holds at creation; reading the fields any later would leave its
  // default here instead of 42.
  EXPECT_EQ(p->countSeenWhenCreated, 42) << "fields are read before OnCreated";
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_EQ(p->label, "héllo \"q\"");
  EXPECT_EQ(p->offset, Vector2(1, -1));
  EXPECT_EQ(p->direction, Vector3(0, 0, 1));
  // The constructor takes w first while the file lists it last, so the same four numbers appear in
  // a different order.
  EXPECT_EQ(p->turn, Quaternion(0.9238795f, 0, 0, 0.38268343f));
  // Two hex digits per channel in the order red, green, blue, alpha: ff is 255, 80 is 128, 00 is 0
  // and 40 is 64.
  EXPECT_EQ(p->tint, Color::FromBytes(255, 128, 0, 64));
  EXPECT_EQ(p->mood, Mood::Angry);
  EXPECT_EQ(p->target.Get(), child);
  // A component reference gives the object's id and the component's type; being disabled does not
  // keep the Marker from being found.
  EXPECT_EQ(p->marker.Get(), m);
  ASSERT_EQ(p->targets.size(), 3u);
  EXPECT_EQ(p->targets[0].Get(), child);
  // A null entry keeps its place as an empty reference, so the list still has three elements and
  // the holder stays at index 2.
  EXPECT_FALSE(p->targets[1].IsValid());
  EXPECT_EQ(p->targets[2].Get(), &holder);
  EXPECT_EQ(p->tuning.level, 3);
  EXPECT_EQ(p->tuning.label, "hard");
  EXPECT_EQ(p->tuning.home.at, Vector3(4, 5, 6));
  EXPECT_FLOAT_EQ(p->tuning.home.wait, 0.5f);
  EXPECT_EQ(p->tuning.home.marker.Get(), child);
  ASSERT_EQ(p->route.size(), 2u);
  EXPECT_EQ(p->route[0].at, Vector3(1, 0, 0));
  EXPECT_FLOAT_EQ(p->route[0].wait, 1.0f);
  // The first route entry leaves "marker" out, so its reference stays empty, although the second
  // entry sets one.
  EXPECT_FALSE(p->route[0].marker.IsValid());
  EXPECT_EQ(p->route[1].marker.Get(), &holder);
  EXPECT_THAT(p->numbers, ElementsAre(3, 1, 2));
  EXPECT_THAT(p->names, ElementsAre("a", "b"));
  ASSERT_TRUE(p->levels.IsValid());
  EXPECT_EQ(p->levels.Path(), "data/levels.json");
  ASSERT_EQ(p->levels->levels.size(), 2u);
  EXPECT_EQ(p->levels->levels[1].sceneName, "Level 2");
  EXPECT_TRUE(p->levels->levels[1].isRepeatable);
  // Compares addresses: the field refers to the library's one template, not to a copy made for
  // this component.
  EXPECT_EQ(p->spawnTemplate.Get(), &library().Template("templates/unit.json"));
  EXPECT_EQ(p->sound.path, "sounds/cut.wav") << "paths are kept in their normal form";
}

TEST_F(ContentLoad, EnumerationFieldsTakeTheNamesOfTheirValuesAndStillTheirNumbers) {
  Write("s.json", SceneText(R"({"id": "a", "name": "A", "components": [
      {"type": "sertest.Dial", "fields": {"mood": "Cheerful", "gear": 2}},
      {"type": "sertest.Dial", "fields": {"mood": 7}}]})"));
  Scene& s = LoadFile("s.json");
  // Both Dials sit on one object, so they are fetched as a list, which follows the order of the
  // file: the one with names first, the one with the bare number second.
  const auto dials = s.Root(0).GetComponents<Dial>();
  ASSERT_EQ(dials.size(), 2u);
  EXPECT_EQ(dials[0]->mood, Mood::Cheerful);
  EXPECT_EQ(dials[0]->gear, Gear::High);
  EXPECT_EQ(dials[1]->mood, Mood::Angry);
  // The saver writes the numbers: a name in a hand-written file becomes its value.
  EXPECT_THAT(SaveScene(s), testing::HasSubstr(R"("mood": 2,)"));
}

TEST_F(ContentLoad, FieldsMissingFromTheFileKeepTheirDefaults) {
  Write("s.json", SceneText(R"({"name": "A", "components": [{"type": "sertest.Probe", "fields": {"count": 3}}]})"));
  Scene& scene = LoadFile("s.json");
  // Only "count" is in the file. The whole "tuning" group is absent, and its members must still
  // hold the values the code gives them.
  const Probe& p = *scene.Root(0).GetComponent<Probe>();
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(p.tuning.level, 1);
  EXPECT_EQ(p.tint, Color::White());
  EXPECT_EQ(scene.Root(0).GetTag(), "Untagged");
}

TEST_F(ContentLoad, TemplatesAreDetachedLoadedOnceAndCopiedWithInnerReferencesRemapped) {
  WriteCommonFiles();
  const SceneObject& tmpl = library().Template("templates/unit.json");
  EXPECT_EQ(tmpl.GetScene(), nullptr) << "templates stay detached";
  // The leading "./" is dropped before the lookup, so both spellings lead to the same object in
  // memory.
  EXPECT_EQ(&library().Template("./templates/unit.json"), &tmpl) << "one template per path";
  // Two lookups have happened by now; the counter must not move on the third, which shows that it
  // is answered from memory.
  const size_t readsAfterFirst = library().FilesRead();
  library().Template("templates/unit.json");
  EXPECT_EQ(library().FilesRead(), readsAfterFirst);
  ASSERT_NE(library().TemplatePathOf(tmpl), nullptr);
  EXPECT_EQ(*library().TemplatePathOf(tmpl), "templates/unit.json");

  Load("Level", [](Scene& s) { s.CreateObject("Anchor"); });
  SceneObject& a = runtime_.Instantiate(tmpl);
  SceneObject& b = runtime_.Instantiate(tmpl);
  // Both copies are checked because a reference that was copied as it stands would still point at
  // the Tip inside the template, and both copies would then share it.
  for (SceneObject* copy : {&a, &b}) {
    const Link& link = *copy->GetComponent<Link>();
    EXPECT_EQ(link.child.Get(), &copy->ChildAt(0)) << "inner references point into the copy";
    EXPECT_EQ(link.marker.Get(), copy->ChildAt(0).GetComponent<Marker>());
    EXPECT_EQ(copy->ChildAt(0).GetComponent<Marker>()->value, 5);
    EXPECT_EQ(copy->GetTransform().LocalScale(), Vector3(2, 2, 2));
  }
  // Asset references, unlike references to inner objects, are not remapped: the copies go on
  // sharing one asset.
  EXPECT_EQ(a.GetComponent<Link>()->levels.Get(), b.GetComponent<Link>()->levels.Get());
}

TEST_F(ContentLoad, DataAssetsAreSharedByEveryoneWhoNamesTheSamePath) {
  WriteCommonFiles();
  // Written now but named by nothing in the scene, so it is first read when the code asks for it
  // further down, which is where the count goes from 3 to 4.
  Write("data/shop.json", R"({"format": "shearball-asset", "version": 1, "type": "sertest.ShopData",
                             "fields": {"price": 30, "queue": {"asset": "data/levels.json"}}})");
  // The third reference spells the path with a doubled slash; it must be brought to the same
  // normal form, or the asset would be loaded a second time.
  Write("s.json", SceneText(R"(
    {"name": "A", "components": [{"type": "sertest.Probe", "fields": {"levels": {"asset": "data/levels.json"}}}]},
    {"name": "B", "components": [{"type": "sertest.Probe", "fields": {"levels": {"asset": "data/levels.json"}}},
                                 {"type": "sertest.Link", "fields": {"levels": {"asset": "data//levels.json"}}}]}
  )"));
  Scene& scene = LoadFile("s.json");
  const LevelsQueue* a = scene.Root(0).GetComponent<Probe>()->levels.Get();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(scene.Root(1).GetComponent<Probe>()->levels.Get(), a);
  EXPECT_EQ(scene.Root(1).GetComponent<Link>()->levels.Get(), a);
  EXPECT_EQ(library().FilesRead(), 3u) << "the scene, the asset and the template the asset names";
  // Reads shop.json only: its queue names data/levels.json, which is already in memory, so the
  // existing object is handed out.
  EXPECT_EQ(library().Asset<ShopData>("data/shop.json")->queue.Get(), a);
  EXPECT_EQ(library().Asset<LevelsQueue>("data/levels.json").get(), a);
  EXPECT_EQ(library().FilesRead(), 4u);
  EXPECT_EQ(a->ContentPath(), "data/levels.json");
  EXPECT_EQ(a->Type(), &DataAssetTypeOf<LevelsQueue>());

  // Loading the scene again reuses the asset in memory.
  LoadFile("s.json", "Again");
  EXPECT_EQ(runtime_.ActiveScene()->Root(0).GetComponent<Probe>()->levels.Get(), a);
  EXPECT_EQ(library().FilesRead(), 5u) << "only the scene file is read again";
}

TEST_F(ContentLoad, PlacementTablesPlaceCopiesWithOverrides) {
  WriteCommonFiles();
  // With these columns a row holds ten numbers: three for position, four for rotation, three for
  // scale. A row that changes more than its placement becomes a pair of that text and an object of
  // overrides. An override key may begin with a path below the copy's root ("Tip/"), followed by
  // "@" and a property of the object, or by a component type and a field.
  Write("s.json", SceneText(R"(
    {"id": "target", "name": "Target"},
    {"id": "hairs", "name": "Hairs", "position": [10, 0, 0],
     "children": [{"id": "first", "name": "Plain child"}],
     "placements": [{
       "template": "templates/unit.json",
       "columns": ["position", "rotation", "scale"],
       "rows": [
         "1 0 0 0 0 0 1 1 1 1",
         ["2 0 0 0 0.70710677 0 0.70710677 1 1 1",
          {"@name": "Special", "sertest.Link.points": 7, "Tip/sertest.Marker.value": 8, "Tip/@active": false}],
         "3 0 0 0 0 0 1 0.5 0.5 0.5"
       ]
     }]}
  )"));
  Scene& scene = LoadFile("s.json");
  SceneObject& hairs = scene.Root(1);
  // One child of the holder's own and three rows make four; row i is therefore child i + 1 in the
  // checks below.
  ASSERT_EQ(hairs.ChildCount(), 4u);
  EXPECT_EQ(hairs.ChildAt(0).GetName(), "Plain child") << "the holder's own children come first";
  SceneObject& first = hairs.ChildAt(1);
  SceneObject& special = hairs.ChildAt(2);
  SceneObject& small = hairs.ChildAt(3);
  EXPECT_EQ(first.GetName(), "Unit");
  // The holder stands at x = 10 and the first row says 1, which gives 11 in world space.
  EXPECT_EQ(first.GetTransform().Position(), Vector3(11, 0, 0)) << "rows are placed relative to the holder";
  // The scale in a row replaces that of the template: 0.5 is the result, not 0.5 times the
  // template's 2.
  EXPECT_EQ(small.GetTransform().LocalScale(), Vector3(0.5f));
  EXPECT_TRUE(Approximately(special.GetTransform().Forward(), vec::Right));
  EXPECT_EQ(special.GetName(), "Special");
  EXPECT_EQ(special.GetComponent<Link>()->points, 7);
  EXPECT_EQ(special.ChildAt(0).GetComponent<Marker>()->value, 8);
  EXPECT_FALSE(special.ChildAt(0).ActiveSelf());
  EXPECT_EQ(first.GetComponent<Link>()->points, 1) << "overrides touch one row only";
  for (SceneObject* copy : {&first, &special, &small}) {
    EXPECT_EQ(copy->GetComponent<Link>()->child.Get(), &copy->ChildAt(0));
    // Asserted before the next line follows the pointer, which is null for an object the library
    // does not know as a copy, as with the plain child after the loop.
    ASSERT_NE(library().InstanceTemplateOf(*copy), nullptr);
    EXPECT_EQ(*library().InstanceTemplateOf(*copy), "templates/unit.json");
  }
  EXPECT_EQ(library().InstanceTemplateOf(hairs.ChildAt(0)), nullptr);
}

// The game never saves what it loads: it keeps no entry per placed copy (a level places
// 200,000), yet the copies are the same.
TEST_F(ContentLoad, ALibraryThatDoesNotRememberForSavingPlacesTheSameCopiesAndKeepsNoEntries) {
  WriteCommonFiles();
  // Without "columns" a row is read as position and rotation, seven numbers in all.
  Write("s.json", SceneText(R"(
    {"id": "hairs", "name": "Hairs", "position": [10, 0, 0],
     "placements": [{"template": "templates/unit.json", "rows": ["1 0 0 0 0 0 1", "2 0 0 0 0 0 1"]}]}
  )"));
  // Has to come before the load, because the entries are made while the copies are being placed.
  library().SetRememberForSaving(false);
  Scene& scene = LoadFile("s.json");
  SceneObject& hairs = scene.Root(0);
  ASSERT_EQ(hairs.ChildCount(), 2u);
  // The holder's 10 plus the 2 of the second row: placement does not depend on the setting.
  EXPECT_EQ(hairs.ChildAt(1).GetTransform().Position(), Vector3(12, 0, 0));
  EXPECT_EQ(hairs.ChildAt(1).GetComponent<Link>()->child.Get(), &hairs.ChildAt(1).ChildAt(0));
  EXPECT_EQ(library().InstanceTemplateOf(hairs.ChildAt(0)), nullptr);
  // Copies made directly from code follow the same setting as those placed from a table.
  SceneObject& more = library().Instantiate(library().Template("templates/unit.json"), &hairs.GetTransform());
  EXPECT_EQ(library().InstanceTemplateOf(more), nullptr);
  // From here on new copies are remembered again, so this one gets an entry.
  library().SetRememberForSaving(true);
  SceneObject& kept = library().Instantiate(library().Template("templates/unit.json"), &hairs.GetTransform());
  ASSERT_NE(library().InstanceTemplateOf(kept), nullptr);
}

TEST_F(ContentLoad, TheBuildListRegistersScenesInOrder) {
  Write("scenes/menu.json", SceneText(R"({"name": "Menu"})"));
  Write("scenes/one.json", SceneText(R"({"name": "One"})"));
  Write("build_list.json", R"({"format": "shearball-build-list", "version": 1, "scenes": [
    {"name": "Menu", "file": "scenes/menu.json"},
    {"name": "Level 1", "file": "scenes/./one.json"}
  ]})");
  // The entries come back in list order with their paths in normal form, so "scenes/./one.json"
  // loses its "./".
  const std::vector<BuildListEntry> entries = RegisterBuildList(runtime_);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].file, "scenes/one.json");
  ASSERT_EQ(runtime_.Catalog().Count(), 2u);
  EXPECT_EQ(runtime_.Catalog().At(0)->name, "Menu");
  EXPECT_EQ(runtime_.Catalog().At(1)->name, "Level 1");

  // The build index is the position in the list, counted from 0, so 1 is "Level 1". The request is
  // carried out during the next frame, not by this call.
  runtime_.LoadScene(1);
  Frame();
  ASSERT_NE(runtime_.ActiveScene(), nullptr);
  EXPECT_EQ(runtime_.ActiveScene()->GetName(), "Level 1");
  EXPECT_EQ(runtime_.ActiveScene()->BuildIndex(), 1);
  // The scene takes its name from the list; the object "One" shows that its contents came from the
  // listed file.
  EXPECT_NE(runtime_.ActiveScene()->Find("One"), nullptr);
}

TEST_F(ContentLoad, AListedSceneFileMayArriveLaterAndItsLoadWaitsForIt) {
  Write("scenes/menu.json", SceneText(R"({"name": "Menu"})"));
  Write("build_list.json", R"({"format": "shearball-build-list", "version": 1, "scenes": [
    {"name": "Menu", "file": "scenes/menu.json"},
    {"name": "Later", "file": "scenes/later.json"}
  ]})");
  // By default a list naming a file that is not there is refused, and the same list is accepted
  // below only because of the extra argument.
  EXPECT_THROW(RegisterBuildList(runtime_), ContentError) << "the game's reading wants every file";
  const std::vector<BuildListEntry> entries = RegisterBuildList(runtime_, kBuildListFile, BuildListFiles::MayBeMissing);
  ASSERT_EQ(entries.size(), 2u);
  ASSERT_NE(runtime_.Catalog().Find("Later"), nullptr);
  // What the browser build holds its loads on: the file is there.
  runtime_.SetSceneReady([&](const SceneCatalog::Entry& e) {
    // The build index can be used on `entries` because both follow the order of the list. Paths
    // are relative to the content root, so the root has to be put in front before asking the file
    // system.
    return std::filesystem::exists(library().Root() / entries[static_cast<size_t>(e.buildIndex)].file);
  });
  runtime_.LoadScene("Later");
  // More than one frame passes, to show that the load goes on waiting and does not turn into an
  // error on a later frame.
  Frames(2);
  EXPECT_TRUE(runtime_.IsWaitingForScene());
  EXPECT_EQ(runtime_.ActiveScene(), nullptr);
  EXPECT_FALSE(log_.Contains("Cannot load scene"));

  // With the file in place the check passes, and the request made earlier completes in the next
  // frame without being repeated.
  Write("scenes/later.json", SceneText(R"({"name": "Came"})"));
  Frame();
  ASSERT_NE(runtime_.ActiveScene(), nullptr);
  EXPECT_EQ(runtime_.ActiveScene()->GetName(), "Later");
  EXPECT_NE(runtime_.ActiveScene()->Find("Came"), nullptr);
}

TEST_F(ContentLoad, AListThatMayNameMissingFilesStillRefusesUnsafePaths) {
  // Allowing missing files relaxes only the check for existence; a path that climbs above the
  // content root is still an error.
  Write("build_list.json", R"({"format": "shearball-build-list", "version": 1, "scenes": [
    {"name": "A", "file": "../outside.json"}
  ]})");
  try {
    RegisterBuildList(runtime_, kBuildListFile, BuildListFiles::MayBeMissing);
    ADD_FAILURE() << "no error for a path above the root";
  } catch (const ContentError& e) {
    EXPECT_EQ(std::string(e.what()), "build_list.json: scenes[0]: scene file \"../outside.json\": '..' climbs above the content root");
  }
  EXPECT_EQ(runtime_.Catalog().Count(), 0u);
}

TEST_F(ContentLoad, ABadBuildListRegistersNothing) {
  struct Case {
    const char* scenes;
    const char* message;
  };
  // In the first two cases a good entry stands before the bad one, so an empty catalog afterwards
  // shows that nothing is registered until the whole list has passed.
  const Case cases[] = {
      {R"({"name": "A", "file": "a.json"}, {"name": "A", "file": "a.json"})",
       "build_list.json: scenes[1]: the scene name 'A' is listed twice"},
      {R"({"name": "A", "file": "a.json"}, {"name": "B", "file": "missing.json"})",
       "build_list.json: scenes[1]: scene file \"missing.json\": file not found"},
      {R"({"name": "", "file": "a.json"})",
       "build_list.json: scenes[0]: \"name\" must be a scene name (a string that is not empty)"},
      {R"({"name": "A", "file": "../a.json"})",
       "build_list.json: scenes[0]: scene file \"../a.json\": '..' climbs above the content root"},
  };
  // The good entries need a file that exists; otherwise the first entry would fail with "file not
  // found" and hide the error under test.
  Write("a.json", SceneText(""));
  for (const Case& c : cases) {
    Write("build_list.json",
          std::string(R"({"format": "shearball-build-list", "version": 1, "scenes": [)") + c.scenes + "]}");
    try {
      RegisterBuildList(runtime_);
      ADD_FAILURE() << "no error for " << c.scenes;
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(runtime_.Catalog().Count(), 0u);
  }
}

TEST_F(ContentLoad, ASceneThatFailsToLoadIsLoggedAndLeftEmpty) {
  Write("bad.json", SceneText(R"({"name": "A", "components": [{"type": "sertest.Nope"}]})"));
  runtime_.Catalog().Set("Bad", SceneFileBuilder("bad.json"));
  runtime_.LoadScene("Bad");
  Frame();
  // The error does not leave the frame: the scene still becomes the active one, only without
  // objects, and the reason goes to the log.
  ASSERT_NE(runtime_.ActiveScene(), nullptr);
  EXPECT_EQ(runtime_.ActiveScene()->RootCount(), 0u);
  EXPECT_TRUE(log_.Contains(
      "Cannot load scene 'Bad': bad.json: object 'A', components[0]: unknown component type 'sertest.Nope'"));
}

TEST_F(ContentLoad, SceneFilesLoadOnlyIntoScenesBeingBuilt) {
  Write("s.json", SceneText(R"({"name": "A"})"));
  Scene& live = runtime_.CreateScene("Live");
  // CreateScene returns a scene that is already live, while LoadFile and the catalog fill scenes
  // that are still being built.
  EXPECT_THROW(LoadSceneFile(live, "s.json"), std::logic_error) << "components would be created before their fields";
  // The refusal comes before any object is added, so the scene is left as it was.
  EXPECT_EQ(live.RootCount(), 0u);
}

TEST_F(ContentLoad, AssetsAskedForInCodeAreCheckedForTheirType) {
  WriteCommonFiles();
  try {
    // The file itself is valid and loads; the error comes from comparing its type with the one the
    // caller asked for.
    library().Asset<ShopData>("data/levels.json");
    ADD_FAILURE() << "no error";
  } catch (const ContentError& e) {
    EXPECT_STREQ(e.what(), "data/levels.json: the asset is a sertest.LevelsQueue, not a sertest.ShopData");
  }
}

}  // namespace
}  // namespace sertest
