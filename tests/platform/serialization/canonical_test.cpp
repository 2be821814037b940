// Canonical text: a hand-edited file becomes what the saver writes, without changing what
// it holds; a canonical file is its own canonical text; a broken one is reported, not guessed.

#include <gmock/gmock.h>

#include "content_fixture.h"
#include "platform/serialization/canonical.h"

namespace sertest {
namespace {

using testing::HasSubstr;

class Canonical : public ContentTest {
 protected:
  std::string Text(const std::string& path) { return CanonicalText(root_, path); }
};

// Written by hand: one line, an Euler rotation, an enumeration by name, a default left out.
constexpr const char* kHandWritten =
    R"({"format": "shearball-scene", "version": 1, "objects": [{"id": "a", "name": "A", "euler": [0, 90, 0],
    "components": [{"type": "sertest.Dial", "fields": {"mood": "Angry"}}]}]})";

TEST_F(Canonical, AHandEditedSceneBecomesTheSaversTextAndStaysIt) {
  Write("scenes/a.json", kHandWritten);
  const std::string canonical = Text("scenes/a.json");
  // 90 degrees about Y is the quaternion (0, sin 45°, 0, cos 45°), written in the order x, y, z,
  // w, so the Euler form is gone from the canonical text.
  EXPECT_THAT(canonical, HasSubstr("\"rotation\": [0, 0.7071068, 0, 0.7071068]"));
  // The name "Angry" is replaced by its number. The comma matters: another field must follow this
  // one.
  EXPECT_THAT(canonical, HasSubstr("\"mood\": 7,"));
  EXPECT_THAT(canonical, HasSubstr("\"gear\": 1")) << "every field is written";
  // CanonicalText only returns the new text; replacing the file is up to the caller, as the Write
  // below does.
  EXPECT_EQ(ReadBack("scenes/a.json"), kHandWritten) << "nothing is written";

  Write("scenes/a.json", canonical);
  EXPECT_EQ(Text("scenes/a.json"), canonical);
  // What it holds is unchanged.
  Scene& s = LoadFile("scenes/a.json");
  // Loads the canonical file, so the number 7 has to lead back to the same enumerator as the name
  // did.
  EXPECT_EQ(s.Root(0).GetComponent<Dial>()->mood, Mood::Angry);
}

TEST_F(Canonical, TemplatesAssetsAndTheBuildListAreTheirOwnCanonicalText) {
  Write("templates/unit.json", R"({"format": "shearball-template", "version": 1,
    "root": {"name": "Unit", "components": [{"type": "sertest.Marker", "fields": {"value": 3}}]}})");
  Write("data/levels.json", R"({"format": "shearball-asset", "version": 1, "type": "sertest.LevelsQueue",
    "fields": {"levels": [{"sceneName": "A", "isRepeatable": true}]}})");
  Write("scenes/a.json", kHandWritten);
  // The path holds a redundant "./", which the canonical form below drops, leaving scenes/a.json.
  Write("build_list.json", R"({"format": "shearball-build-list", "version": 1,
    "scenes": [{"name": "A", "file": "scenes/./a.json"}]})");
  // Each file is replaced by its canonical text and then converted again. The second result must
  // be identical, or saving would change files without an edit.
  for (const char* path : {"templates/unit.json", "data/levels.json", "build_list.json"}) {
    SCOPED_TRACE(path);
    const std::string canonical = Text(path);
    Write(path, canonical);
    EXPECT_EQ(Text(path), canonical);
  }
  EXPECT_EQ(ReadBack("build_list.json"), R"({
  "format": "shearball-build-list",
  "version": 1,
  "scenes": [
    {"name": "A", "file": "scenes/a.json"}
  ]
}
)");
}

TEST_F(Canonical, FilesThatCannotBeLoadedAreReportedWithTheLoadersMessage) {
  // `message` has to occur somewhere in the error text. A null `text` means that the file is not
  // created, which covers the missing-file case.
  struct Case {
    const char* file;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"scenes/bad.json", R"({"format": "shearball-scene", "version": 1, "objects": [{"name": "A",
        "components": [{"type": "sertest.Dial", "fields": {"mood": "Grumpy"}}]}]})",
       "scenes/bad.json: object 'A', component sertest.Dial, field 'mood': unknown name \"Grumpy\""},
      {"scenes/syntax.json", R"({"format": "shearball-scene", "version": 1,)", "scenes/syntax.json:1:"},
      {"notes.json", R"({"title": "not content"})", "notes.json: not a content file: it has no \"format\" key"},
      {"other.json", R"({"format": "someone-else"})", "other.json: unknown \"format\": \"someone-else\""},
      {"missing.json", nullptr, "missing.json: file not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (c.text) Write(c.file, c.text);
    try {
      Text(c.file);
      // Reached only if the conversion did not throw, so a broken file that is quietly accepted
      // fails the test.
      ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
      EXPECT_EQ(e.File(), c.file);
    }
    if (c.text) {
      // A failed conversion must leave the text on disk exactly as it was.
      EXPECT_EQ(ReadBack(c.file), c.text);
    }
  }
}

TEST(FirstDifference, NamesTheFirstLineThatDiffersAndBothVersionsOfIt) {
  struct Case {
    const char* was;
    const char* becomes;
    size_t line;
    const char* wasLine;
    const char* becomesLine;
  };
  const Case cases[] = {
      {"a\nb\nc\n", "a\nb\nc\n", 0, "", ""},
      {"a\nb\nc\n", "a\nB\nc\n", 2, "b", "B"},
      {"a\nb\n", "a\nb\nc\n", 3, "", "c"},
      {"a\nb\nc\n", "a\n", 2, "b", ""},
      {"a\nb", "a\nb\n", 3, "", ""},  // only the last newline differs
      {"", "x\n", 1, "", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.was) + " -> " + testing::PrintToString(c.becomes));
    const FirstDifference d = FindFirstDifference(c.was, c.becomes);
    EXPECT_EQ(d.line, c.line);
    EXPECT_EQ(d.was, c.wasLine);
    EXPECT_EQ(d.becomes, c.becomesLine);
  }
}

}  // namespace
}  // namespace sertest
