// Content that would exhaust the stack or the memory is refused before it does: nesting
// without end, chains of files naming one another, oversized files, values and tables.

#include <gmock/gmock.h>

#include "content_fixture.h"
#include "platform/serialization/build_list.h"

namespace sertest {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

class ContentLimits : public ContentTest {
 public:
  using ContentTest::LoadError;
  using ContentTest::library;

  // The message of the ContentError that `load` throws ("" when none).
  template <class F>
  std::string ErrorOf(F&& load) {
    try {
      load();
    } catch (const ContentError& e) {
      return e.what();
    }
    return {};
  }
};

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// `depth` objects, each the only child of the one before.
std::string NestedObjects(size_t depth) {
  return Repeat(R"({"name": "A", "children": [)", depth - 1) + R"({"name": "A"})" + Repeat("]}", depth - 1);
}

TEST_F(ContentLimits, NestingWithoutEndIsRefusedWithItsPlaceInEveryKindOfFile) {
  const std::string deepArray = Repeat("[", 10000) + Repeat("]", 10000);
  struct Case {
    const char* what;
    const char* path;
    std::string text;
    std::function<std::string(ContentLimits&)> load;  // the error message
  };
  const Case cases[] = {
      {"scene objects 10,000 deep", "s.json", SceneText(NestedObjects(10000)),
       [](ContentLimits& t) { return t.LoadError("s.json"); }},
      {"a field value", "f.json", SceneText(R"({"name": "P", "components": [{"type": "sertest.Probe", "fields": )"
                                            R"({"numbers": )" + deepArray + "}}]}"),
       [](ContentLimits& t) { return t.LoadError("f.json"); }},
      {"a template", "templates/t.json",
       R"({"format": "shearball-template", "version": 1, "root": )" + NestedObjects(5000) + "}",
       [](ContentLimits& t) { return t.ErrorOf([&] { t.library().Template("templates/t.json"); }); }},
      {"a data asset", "data/a.json",
       R"({"format": "shearball-asset", "version": 1, "type": "sertest.LevelsQueue", "fields": {"levels": )" +
           deepArray + "}}",
       [](ContentLimits& t) { return t.ErrorOf([&] { t.library().Asset("data/a.json"); }); }},
      {"the build list", "build_list.json",
       R"({"format": "shearball-build-list", "version": 1, "scenes": )" + deepArray + "}",
       [](ContentLimits& t) { return t.ErrorOf([&] { ReadBuildList(t.library()); }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.path, c.text);
    const std::string message = c.load(*this);
    EXPECT_THAT(message, StartsWith(std::string(c.path) + ":1:"));
    EXPECT_THAT(message, HasSubstr(": the file nests more than 128 arrays and objects inside one another"));
  }
}

TEST_F(ContentLimits, ObjectsSixtyLevelsDeepLoadAndSaveAsWritten) {
  Write("s.json", SceneText(NestedObjects(60)));
  Scene& s = LoadFile("s.json");
  ASSERT_EQ(s.RootCount(), 1u) << testing::PrintToString(log_.Texts());
  size_t depth = 1;
  for (const SceneObject* o = &s.Root(0); o->ChildCount() > 0; o = &o->ChildAt(0)) ++depth;
  EXPECT_EQ(depth, 60u);
  Write("again.json", SaveScene(s));
  EXPECT_EQ(LoadError("again.json"), "");
}

TEST_F(ContentLimits, AChainOfTemplatesLongerThanSixteenFilesIsRefused) {
  // t0 names t1, which names t2, ... t19 names nothing.
  for (int i = 0; i < 20; ++i) {
    const std::string next = i < 19 ? R"({"template": "templates/t)" + std::to_string(i + 1) + R"(.json"})" : "null";
    Write("templates/t" + std::to_string(i) + ".json",
          R"({"format": "shearball-template", "version": 1, "root": {"name": "T", "components": [)"
          R"({"type": "sertest.Probe", "fields": {"spawnTemplate": )" +
              next + "}}]}}");
  }
  const std::string message = ErrorOf([&] { library().Template("templates/t0.json"); });
  EXPECT_THAT(message, StartsWith("templates/t16.json: templates and data assets name one another more than 16 files "
                                  "deep (templates/t0.json -> templates/t1.json -> "));
  // A chain of sixteen is fine.
  EXPECT_EQ(ErrorOf([&] { library().Template("templates/t4.json"); }), "");
}

TEST_F(ContentLimits, OversizedFilesValuesAndTablesAreRefusedBeforeTheyAreBuilt) {
  // 65 MB of nothing (a sparse file): refused from its size, before it is read.
  Write("big.json", "");
  std::filesystem::resize_file(root_ / "big.json", uintmax_t{65} << 20);
  EXPECT_EQ(LoadError("big.json"), "big.json: the file is 65.0 MB; content files are at most 64 MB");

  // Four million and one numbers.
  Write("values.json", SceneText(R"({"name": "P", "components": [{"type": "sertest.Probe", "fields": {"numbers": [)" +
                                 Repeat("0,", 4'000'000) + "0]}}]}"));
  EXPECT_EQ(LoadError("values.json"),
            "values.json: the file holds more than 4000000 values (numbers, texts, lists, objects); split it or make "
            "it smaller");

  // Half a million and one placed copies: refused before the first copy is made.
  Write("templates/unit.json", R"({"format": "shearball-template", "version": 1, "root": {"name": "Unit"}})");
  Write("rows.json", SceneText(R"({"name": "Hairs", "placements": [{"template": "templates/unit.json", "rows": [)" +
                               Repeat(R"("0 0 0 0 0 0 1",)", 500'000) + R"("0 0 0 0 0 0 1"]}]})"));
  EXPECT_EQ(LoadError("rows.json"),
            "rows.json: object 'Hairs', placements[0]: the file places 500001 copies so far; a scene places at most "
            "500000");
}

}  // namespace
}  // namespace sertest
