// Bad content: each kind of mistake fails the load with one message that names the file,
// the object path, the component and the field; paths may never leave the content root.

#include <unistd.h>

#include "content_fixture.h"

namespace sertest {

// Throws when it starts, as a component given content it cannot work with does.
class Fragile : public Component {
 public:
  // Both switches default to false, so a Fragile with no fields starts normally. Each case of the
  // last test turns on one switch, which ties the logged line to one moment.
  bool failOnCreated = false;
  bool failOnStart = false;
  // Fields are set before this runs, so the switch read here already holds the value from the
  // scene file. The exception is a plain std::runtime_error, not a ContentError: it stands for a
  // component failing by itself, not for a mistake in the content. Its text ends up after the
  // colon in the log line the last test expects.
  void OnCreated() override {
    if (failOnCreated) throw std::runtime_error("broken when created");
  }
  void OnStart() override {
    if (failOnStart) throw std::runtime_error("broken at the start");
  }
  // These names are the JSON keys the last test writes under "fields". A key that is not listed
  // here is reported as an unknown field, so rename both together.
  void VisitFields(FieldVisitor& v) override {
    v.Field("failOnCreated", failOnCreated);
    v.Field("failOnStart", failOnStart);
  }
};

}  // namespace sertest

// Registers the type so that scene files can name it, with a dot in place of the colons:
// "sertest.Fragile". It stands outside the namespace and gives the qualified name. An unregistered
// type would stop the load with "unknown component type" before either moment could throw.
SHEARBALL_COMPONENT(sertest::Fragile)

namespace sertest {
namespace {

// Each test gets its own content root from ContentTest, holding the assets and templates below.
// The expected messages quote their paths, type names and object names, so a change here has to be
// carried into the case tables.
class ContentErrors : public ContentTest {
 protected:
  // Write works this early because the ContentTest constructor has already made the root folder
  // and handed it to the library.
  void SetUp() override {
    // Fits Probe's "levels" field, which holds a LevelsQueue. It leaves out "fields", so the asset
    // keeps its defaults. The path test also copies this text to places inside and outside the
    // root.
    Write("data/levels.json", R"({"format": "shearball-asset", "version": 1, "type": "sertest.LevelsQueue"})");
    // A valid asset of another type: referring to it from "levels" gets past the path and the file
    // itself and fails only on the type.
    Write("data/shop.json", R"({"format": "shearball-asset", "version": 1, "type": "sertest.ShopData"})");
    // The placement cases copy this template. Their overrides depend on its shape: the Link
    // component is there to take "sertest.Link.pionts", and the only child is called Tip, so 'Top'
    // is not found. It also serves as a well-formed file of the wrong kind when its text is loaded
    // as a scene.
    Write("templates/unit.json", R"({"format": "shearball-template", "version": 1, "root": {"name": "Unit",
      "components": [{"type": "sertest.Link"}], "children": [{"name": "Tip"}]}})");
    // "points" is an int32_t, so true is the wrong type. The mistake surfaces when a scene refers
    // to the template, which shows that the message starts with the inner file and then says where
    // it was referenced from.
    Write("templates/bad.json", R"({"format": "shearball-template", "version": 1, "root": {"name": "Unit",
      "components": [{"type": "sertest.Link", "fields": {"points": true}}]}})");
    // This template and the next name each other, so following the reference from either one comes
    // back to it: a, b, then a again.
    Write("templates/a.json", R"({"format": "shearball-template", "version": 1, "root": {"name": "A",
      "components": [{"type": "sertest.Probe", "fields": {"spawnTemplate": {"template": "templates/b.json"}}}]}})");
    Write("templates/b.json", R"({"format": "shearball-template", "version": 1, "root": {"name": "B",
      "components": [{"type": "sertest.Probe", "fields": {"spawnTemplate": {"template": "templates/a.json"}}}]}})");
  }
};

// The blade of a rival, with `component` as its only component (a deep object path).
std::string RivalBlade(const std::string& component) {
  // The ids "players", "rival" and "blade" are what the reference cases point at. Blade holds
  // exactly one component, so index 3 is past the end and the message says "it has 1". The rival
  // has no components, so a Marker reference to it fails.
  return SceneText(R"({"id": "players", "name": "Players", "children": [
    {"id": "rival", "name": "Rival 1", "children": [
      {"id": "blade", "name": "Blade", "components": [)" +
                   component + R"(]}]}]})");
}
std::string ProbeWith(const std::string& fields) {
  // Takes the inside of the "fields" object without its braces, for example "count": 2.5 with the
  // key in quotes. Of the two braces added at the end, the first closes the fields and the second
  // the component.
  return RivalBlade(R"({"type": "sertest.Probe", "fields": {)" + fields + "}}");
}

// The start shared by messages about a Probe field. It matches the file name s.json, the object
// names in RivalBlade and the type in ProbeWith, and ends with a comma and a space so that "field
// ..." can follow directly.
constexpr const char* kAt = "s.json: object 'Players/Rival 1/Blade', component sertest.Probe, ";

// A placement table of the unit template with the given keys.
std::string PackedTable(const std::string& keys) {
  // The comma before the keys is already in the text, so the argument must hold at least one key.
  // The object has a single table, which is why messages speak of placements[0].
  return SceneText(R"({"name": "Hairs", "placements": [{"template": "templates/unit.json", )" + keys + "}]}");
}

// Messages are compared whole, so the lists of known fields and enumeration names count too:
// adding a field to Probe, Link or Waypoint, or reordering their VisitFields, changes the expected
// text here.
TEST_F(ContentErrors, EachMistakeGivesOneMessageWithFileObjectComponentAndField) {
  struct Case {
    const char* what;
    // The full text written to s.json, not a path.
    std::string file;
    std::string message;
  };
  // A std::string copy, because + cannot join the const char* with a string literal.
  const std::string at = kAt;
  const Case cases[] = {
      {"unknown component type", RivalBlade(R"({"type": "sertest.Prob"})"),
       "s.json: object 'Players/Rival 1/Blade', components[0]: unknown component type 'sertest.Prob'"},
      {"unknown field", ProbeWith(R"("cuont": 3)"),
       at + "field 'cuont': unknown field (the fields here are: flag, count, speed, label, offset, direction, turn, "
            "tint, mood, target, marker, targets, tuning, route, numbers, names, levels, spawnTemplate, sound)"},
      {"unknown field in a nested record", ProbeWith(R"("tuning": {"home": {"wiat": 1}})"),
       at + "field 'tuning.home.wiat': unknown field (the fields here are: at, wait, marker)"},
      {"wrong value type", ProbeWith(R"("count": "ten")"),
       at + "field 'count': expected an integer, found the string \"ten\""},
      {"fraction for an integer", ProbeWith(R"("count": 2.5)"),
       at + "field 'count': expected an integer, found the number 2.5"},
      {"integer out of range", ProbeWith(R"("count": 4294967296)"),
       at + "field 'count': the integer 4294967296 does not fit in 32 bits"},
      {"float out of range", ProbeWith(R"("speed": 1e60)"),
       at + "field 'speed': the number 1e+60 is out of range for a float"},
      {"wrong vector size in a record", ProbeWith(R"("tuning": {"home": {"at": [1, 2]}})"),
       at + "field 'tuning.home.at': expected [x, y, z] (3 numbers), found an array of 2"},
      {"wrong type in a list of records", ProbeWith(R"("route": [{}, {"wait": "x"}])"),
       at + "field 'route[1].wait': expected a number, found the string \"x\""},
      {"wrong type in a list of values", ProbeWith(R"("numbers": [1, null])"),
       at + "field 'numbers[1]': expected an integer, found null"},
      {"a list that is not an array", ProbeWith(R"("names": "a")"),
       at + "field 'names': expected a list (an array), found the string \"a\""},
      {"bad colour", ProbeWith(R"("tint": "#12345")"),
       at + "field 'tint': expected a colour [r, g, b, a] (numbers 0..1) or \"#rrggbb\" / \"#rrggbbaa\", found the "
            "string \"#12345\""},
      {"unknown name of an enumeration value", ProbeWith(R"("mood": "Grumpy")"),
       at + "field 'mood': unknown name \"Grumpy\" (the names here are: Calm, Cheerful, Angry)"},
      {"enumeration value that is neither a name nor a number", ProbeWith(R"("mood": 1.5)"),
       at + "field 'mood': expected an integer or one of Calm, Cheerful, Angry, found the number 1.5"},
      {"name for an enumeration that has none", RivalBlade(R"({"type": "sertest.Dial", "fields": {"gear": "High"}})"),
       "s.json: object 'Players/Rival 1/Blade', component sertest.Dial, field 'gear': expected an integer (this "
       "enumeration has no names), found the string \"High\""},
      {"dangling reference", ProbeWith(R"("target": {"object": "nobody"})"),
       at + "field 'target': refers to the id \"nobody\", which no object in this file has"},
      {"integer ids are not string ids", ProbeWith(R"("target": {"object": "7"})") + "",
       at + "field 'target': refers to the id \"7\", which no object in this file has"},
      {"reference to the wrong type", ProbeWith(R"("marker": {"object": "rival"})"),
       at + "field 'marker': object 'Players/Rival 1' (id \"rival\") has no sertest.Marker component"},
      {"reference to a missing component", ProbeWith(R"("marker": {"object": "blade", "component": 3})"),
       at + "field 'marker': object 'Players/Rival 1/Blade' (id \"blade\") has no component 3 (it has 1)"},
      {"reference that is not a reference", ProbeWith(R"("target": "blade")"),
       at + "field 'target': expected a reference: null, {\"object\": id} or {\"template\": path}, found the string "
            "\"blade\""},
      {"missing template", ProbeWith(R"("spawnTemplate": {"template": "templates/none.json"})"),
       at + "field 'spawnTemplate': template 'templates/none.json': file not found"},
      {"missing asset", ProbeWith(R"("levels": {"asset": "data/none.json"})"),
       at + "field 'levels': asset 'data/none.json': file not found"},
      {"asset of another type", ProbeWith(R"("levels": {"asset": "data/shop.json"})"),
       at + "field 'levels': the asset 'data/shop.json' is a sertest.ShopData, but the field holds a "
            "sertest.LevelsQueue"},
      {"missing file behind a bare path", ProbeWith(R"("sound": "sounds/none.wav")"),
       at + "field 'sound': path \"sounds/none.wav\": file not found"},
      {"bad field inside a template", ProbeWith(R"("spawnTemplate": {"template": "templates/bad.json"})"),
       "templates/bad.json: object 'Unit', component sertest.Link, field 'points': expected an integer, found true; "
       "referenced from " +
           at + "field 'spawnTemplate'"},
      {"templates that refer to each other", ProbeWith(R"("spawnTemplate": {"template": "templates/a.json"})"),
       "templates/a.json: the template refers back to itself (templates/a.json -> templates/b.json -> "
       "templates/a.json); referenced from templates/b.json: object 'B', component sertest.Probe, field "
       "'spawnTemplate'; referenced from templates/a.json: object 'A', component sertest.Probe, field "
       "'spawnTemplate'; referenced from " +
           at + "field 'spawnTemplate'"},
      {"duplicate id", SceneText(R"({"id": 1, "name": "A"}, {"id": 1, "name": "B"})"),
       "s.json: object 'B': duplicate id 1 (object 'A' has it too)"},
      {"bad id", SceneText(R"({"id": 1.5, "name": "A"})"),
       "s.json: object 'A', key 'id': an id is a string or an integer, found the number 1.5"},
      {"layer out of range", SceneText(R"({"name": "A", "layer": 40})"),
       "s.json: object 'A', key 'layer': expected a layer number 0..31, found the number 40"},
      {"unknown object key", SceneText(R"({"name": "A", "chidren": []})"),
       "s.json: objects[0]: unknown key 'chidren' (an object may have: id, name, tag, layer, active, position, "
       "rotation, euler, scale, components, children, placements)"},
      {"object that is not an object", SceneText(R"({"name": "A", "children": [3]})"),
       "s.json: object 'A', children[0]: expected an object, found the number 3"},
      {"zero rotation", SceneText(R"({"name": "A", "rotation": [0, 0, 0, 0]})"),
       "s.json: object 'A', key 'rotation': the rotation [0, 0, 0, 0] has no direction (a quaternion needs a "
       "length)"},
      {"placement row of the wrong size",
       SceneText(R"({"name": "Hairs", "placements": [{"template": "templates/unit.json", "rows": ["1 2 3 0 0 0"]}]})"),
       "s.json: object 'Hairs', placements[0], rows[0]: expected 7 numbers (position x y z, rotation x y z w), found "
       "6"},
      {"placement row with a word",
       SceneText(
           R"({"name": "Hairs", "placements": [{"template": "templates/unit.json", "rows": ["1 2 x 0 0 0 1"]}]})"),
       "s.json: object 'Hairs', placements[0], rows[0]: 'x' is not a number"},
      {"override of an unknown field", SceneText(R"({"name": "Hairs", "placements": [{"template": "templates/unit.json",
                   "rows": [["1 2 3 0 0 0 1", {"sertest.Link.pionts": 2}]]}]})"),
       "s.json: object 'Hairs', placements[0], rows[0], override 'sertest.Link.pionts', field 'pionts': unknown field "
       "(the fields here are: child, marker, points, levels)"},
      {"override of a missing child", SceneText(R"({"name": "Hairs", "placements": [{"template": "templates/unit.json",
                   "rows": [["1 2 3 0 0 0 1", {"Top/@active": false}]]}]})"),
       "s.json: object 'Hairs', placements[0], rows[0], override 'Top/@active': the template has no object 'Top'"},
      {"packed rows short of their count", PackedTable(R"("count": 2, "bounds": 16, "packed": ["AAAAAAAAAAAAAAAA/n8="])"),
       "s.json: object 'Hairs', placements[0]: \"packed\" holds 14 bytes, but \"count\" 2 rows need 28 (14 a row)"},
      {"packed rows that are not base64", PackedTable(R"("count": 1, "bounds": 16, "packed": ["AAAA!AAAAAAAAAAA/n8="])"),
       "s.json: object 'Hairs', placements[0], packed[0]: is not base64: character 4 is '!'"},
      {"packed bounds that are not a power of two", PackedTable(R"("count": 1, "bounds": 3, "packed": ["AAAAAAAAAAAAAAAA/n8="])"),
       "s.json: object 'Hairs', placements[0]: \"bounds\" must be a power of two from 1 to 1048576, found the number 3"},
      {"packed row with a zero rotation", PackedTable(R"("count": 1, "bounds": 16, "packed": ["AAAAAAAAAAAAAAAAAAA="])"),
       "s.json: object 'Hairs', placements[0], rows[0]: the rotation [0, 0, 0, 0] has no direction (a quaternion needs "
       "a length)"},
      {"packed override past the last row",
       PackedTable(R"("count": 1, "bounds": 16, "packed": ["AAAAAAAAAAAAAAAA/n8="], "overrides": [[5, {}]])"),
       "s.json: object 'Hairs', placements[0], overrides[0]: row 5 is past the table's 1 rows"},
      {"packed overrides out of order",
       PackedTable(R"("count": 1, "bounds": 16, "packed": ["AAAAAAAAAAAAAAAA/n8="], "overrides": [[0, {}], [0, {}]])"),
       "s.json: object 'Hairs', placements[0], overrides[1]: rows must be listed in increasing order (0 follows 0)"},
      {"rows and packed rows in one table", PackedTable(R"("count": 0, "bounds": 1, "packed": [], "rows": [])"),
       "s.json: object 'Hairs', placements[0]: a placement table has \"rows\" or \"packed\", not both"},
      {"a packed table's key in a text table", PackedTable(R"("count": 1, "rows": [])"),
       "s.json: object 'Hairs', placements[0]: 'count' belongs to a packed table (one with \"packed\" rows)"},
      {"another kind of content file", ReadBack("templates/unit.json"),
       "s.json: this is a shearball-template file, not a shearball-scene file"},
      {"newer format version", R"({"format": "shearball-scene", "version": 2, "objects": []})",
       "s.json: format version 2 is not supported (this build reads version 1)"},
      {"malformed JSON", "{\"format\": \"shearball-scene\",\n  \"version\": 1,\n  \"objects\": [}\n",
       "s.json:3:15: malformed JSON: syntax error while parsing value - unexpected '}'; expected '[', '{', or a "
       "literal"},
      {"truncated JSON", "{\"format\": \"shearball-scene\",\n  \"version\": 1,\n  \"obj",
       "s.json:3:7: malformed JSON: syntax error while parsing object key - invalid string: missing closing quote; "
       "last read: '\"obj'; expected string literal"},
  };
  // The cases share one runtime and overwrite the same file, so each load has to read s.json
  // afresh; a result kept from the case before would give the wrong message.
  for (const Case& c : cases) {
    Write("s.json", c.file);
    // LoadError gives "" when the load succeeds, so content that is wrongly accepted fails here as
    // well. It also checks that the scene stays empty and that the message reached the log. EXPECT
    // lets the remaining cases run after a mismatch.
    EXPECT_EQ(LoadError("s.json"), c.message) << c.what;
  }
  // With no file to read there is no object or component to name, only the path.
  EXPECT_EQ(LoadError("none.json"), "none.json: file not found");
}

TEST_F(ContentErrors, LineAndColumnCountFromOne) {
  Write("s.json", "\n\n   ?");
  // The prefix "s.json:3:4:" is 11 characters long. Cutting there checks the position and leaves
  // the parser's wording out of it.
  EXPECT_EQ(LoadError("s.json").substr(0, 11), "s.json:3:4:");
  // The very first character is 1:1, so neither number counts from zero.
  Write("s.json", "?");
  EXPECT_EQ(LoadError("s.json").substr(0, 11), "s.json:1:1:");
}

// Every place a path is written is checked the same way.
TEST_F(ContentErrors, PathsMayNotLeaveTheContentRoot) {
  // A loadable LevelsQueue, so that the two allowed paths leading here succeed completely as an
  // asset reference instead of merely passing the path check.
  Write("inside/real.json", ReadBack("data/levels.json"));
  // Outside the root: a file, and links to it and to its folder from inside.
  { std::ofstream(base_ / "outside.json") << ReadBack("data/levels.json"); }
  // The file behind the link is a valid asset, so nothing but its location can make the load fail.
  // The link's folder, data, exists because SetUp wrote files into it.
  std::filesystem::create_symlink(base_ / "outside.json", root_ / "data" / "escape.json");
  // The folder has to exist before the stream opens a file in it; the stream does not create
  // folders.
  std::filesystem::create_directories(base_ / "elsewhere");
  { std::ofstream(base_ / "elsewhere" / "x.json") << ReadBack("data/levels.json"); }
  // Here the link is a folder in the middle of the path and x.json itself is an ordinary file, so
  // looking only at the last part of the path would not notice it.
  std::filesystem::create_directory_symlink(base_ / "elsewhere", root_ / "linked");
  std::filesystem::create_symlink(root_ / "inside" / "real.json", root_ / "data" / "alias.json");

  struct Case {
    std::string path;
    std::string problem;  // empty: allowed
  };
  // Names a file that does exist inside the root, so it is refused for being absolute and not for
  // where it leads.
  const std::string absolute = (root_ / "data" / "levels.json").string();
  // A '..' is judged by how far it climbs: data/../inside/real.json goes down one, up one and
  // stays within the root, while data/../../outside.json goes up once more than it went down.
  const Case cases[] = {
      {absolute, "absolute paths are not allowed; give the path relative to the content root"},
      {"../outside.json", "'..' climbs above the content root"},
      {"data/../../outside.json", "'..' climbs above the content root"},
      {"data\\levels.json", "'\\' in the path: use '/' between folders"},
      {"", "the path is empty"},
      {"data/..", "the path names the content root itself, not a file in it"},
      {"data/escape.json", "the path resolves outside the content root (through a symbolic link)"},
      {"linked/x.json", "the path resolves outside the content root (through a symbolic link)"},
      {"data", "it is a folder, not a file"},
      {"data/../inside/real.json", ""},
      {"data/alias.json", ""},  // a link that stays inside is fine
  };
  for (const Case& c : cases) {
    // Escaping matters for data\levels.json: a bare backslash before the l is not a valid JSON
    // escape, so the file would fail as malformed before its path was looked at.
    const std::string json = JsonString(c.path);
    // As an asset field, as a bare path field, and as the scene file itself.
    Write("s.json", RivalBlade(R"({"type": "sertest.Probe", "fields": {"levels": {"asset": )" + json + "}}}"));
    // Kept in a string because s.json is rewritten for the next form before either result is
    // compared.
    const std::string asAsset = LoadError("s.json");
    Write("s.json", RivalBlade(R"({"type": "sertest.Probe", "fields": {"sound": )" + json + "}}"));
    const std::string asPath = LoadError("s.json");
    // Allowed paths stop here. They lead to an asset, so loading them as a scene would fail on the
    // kind of file, which says nothing about the path.
    if (c.problem.empty()) {
      EXPECT_EQ(asAsset, "") << c.path;
      EXPECT_EQ(asPath, "") << c.path;
      continue;
    }
    // The asset message shows the path as it is, in single quotes, whereas the bare path message
    // below shows the JSON literal, so a backslash appears once here and doubled there.
    EXPECT_EQ(asAsset, std::string(kAt) + "field 'levels': asset '" + c.path + "': " + c.problem) << c.path;
    EXPECT_EQ(asPath, std::string(kAt) + "field 'sound': path " + json + ": " + c.problem) << c.path;
    // As a scene file the path itself opens the message. For the empty path that leaves just a
    // colon and a space before the problem.
    EXPECT_EQ(LoadError(c.path), c.path + ": " + c.problem) << c.path;
  }
  // Saving is held to the same root, and makes no folder outside it.
  for (const std::string& path : {absolute, std::string("../outside.json"), std::string("data/escape.json"),
                                  std::string("linked/new/deeper.json")}) {
    try {
      // The text differs from levels.json, so a write that went through the link would show up in
      // the comparison after the loop.
      WriteContentFile(library(), path, "{}");
      // Reached only if nothing was thrown. It records the failure and lets the other paths be
      // tried.
      ADD_FAILURE() << "written: " << path;
    } catch (const ContentError& e) {
      // Compares the path and the two characters ": " after it; the reason that follows is left
      // open.
      EXPECT_EQ(std::string(e.what()).substr(0, path.size() + 2), path + ": ") << e.what();
    }
  }
  // linked/new/deeper.json would put the folder "new" into elsewhere, outside the root. Its
  // absence shows that the path is refused before parent folders are made.
  EXPECT_FALSE(std::filesystem::exists(base_ / "elsewhere" / "new"));
  // Reading follows the link, so this compares outside.json itself with the text it was given at
  // the top of the test.
  EXPECT_EQ(ReadBack("data/escape.json"), ReadBack("data/levels.json")) << "the file behind the link is untouched";
  // Template references go through the same check.
  Write("s.json", ProbeWith(R"("spawnTemplate": {"template": "../outside.json"})"));
  EXPECT_EQ(LoadError("s.json"),
            std::string(kAt) + "field 'spawnTemplate': template '../outside.json': '..' climbs above the content root");
}

TEST_F(ContentErrors, AMissingContentRootIsNamed) {
  // Replaces the root the fixture had set. No s.json is written either, yet the message must blame
  // the root and not the file.
  library().SetRoot(base_ / "no-such-folder");
  EXPECT_EQ(LoadError("s.json"),
            "s.json: the content root '" + (base_ / "no-such-folder").string() + "' does not exist");
}


// The runtime's line for an exception keeps its fixed text and names only the object; the
// place (scene, file, object path, component) follows on a line of its own.
TEST_F(ContentErrors, AnExceptionWhileAComponentStartsNamesTheSceneFileObjectAndComponent) {
  struct Case {
    // The inside of the "fields" object, without its braces.
    const char* fields;
    const char* line;
  };
  const Case cases[] = {
      {R"("failOnCreated": true)", "Exception in sertest.Fragile.OnCreated on 'Blade': broken when created"},
      {R"("failOnStart": true)", "Exception in sertest.Fragile.OnStart on 'Blade': broken at the start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The place line is the same in both cases, so without clearing the log the second case would
    // count it twice.
    log_.Clear();
    Write("s.json", RivalBlade(std::string(R"({"type": "sertest.Fragile", "fields": {)") + c.fields + "}}"));
    // LoadFile is used because the exception is not a ContentError, which is what LoadError
    // collects. Its default scene name, Level, appears in the place line below.
    LoadFile("s.json");
    // Runs a frame before the log is read, so the checks cover what happens during the load and in
    // the first frame after it.
    Frame();
    // Exactly one: the failure must be reported, and not repeated. This line gives only the
    // object's own name, Blade, while the next one gives its full path.
    EXPECT_EQ(log_.Count(log::Level::Error, c.line), 1) << testing::PrintToString(log_.Texts());
    EXPECT_EQ(log_.Count(log::Level::Error,
                         "  in scene 'Level' (s.json), object 'Players/Rival 1/Blade', component sertest.Fragile"),
              1);
  }
}

}  // namespace
}  // namespace sertest
