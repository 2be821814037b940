// Editor-set numbers with a declared range: a value outside it is refused when a scene,
// a template, a placement row or a data asset is loaded, and when a scene is saved.

#include <gmock/gmock.h>

#include "content_fixture.h"

namespace sertest {

// Declares a component and a data asset whose VisitFields passes a Range along with each number,
// then checks that this one declaration guards loading and saving alike. Bad values are fed in
// through scene fields, templates, placement overrides and data assets, and are set directly in
// code before a save. Each error must say where the value stands, which field holds it and what
// the limits are, and both ends of a range count as inside.
enum class RangedGear : int32_t { Low = 0, Middle = 1, High = 2 };

// A component whose numbers feed arithmetic, each with its range.
class Meter : public Component {
 public:
  int32_t points = 1;
  float speed = 2.0f;
  Vector3 extent{1.0f};
  RangedGear gear = RangedGear::Low;
  std::vector<float> weights{0.5f};
  void VisitFields(FieldVisitor& v) override {
    v.Field("points", points, Range{0, 1000});
    v.Field("speed", speed, Range{0.0f, 50.0f});
    // The range applies to each component of the vector separately: [1, 0, 1] is refused for its
    // middle 0, and the message quotes that number alone.
    v.Field("extent", extent, Range{0.01f, 100.0f});
    // An enumeration is compared by its number, so a file may hold 0 to 2 and a 3 is refused.
    v.Field("gear", gear, Range{RangedGear::Low, RangedGear::High});
    // The range holds for each element, not for the length of the list, and an error names the
    // index, as in "weights[1]".
    VisitList(v, "weights", weights, Range{0.0f, 1.0f});
  }
};

struct Prices : DataAsset {
  int32_t price = 10;
  void VisitFields(FieldVisitor& v) override { v.Field("price", price, Range{0, 1000000}); }
};

}  // namespace sertest

SHEARBALL_COMPONENT(sertest::Meter)
SHEARBALL_DATA_ASSET(sertest::Prices)

namespace sertest {
namespace {

class ContentRanges : public ContentTest {};

// Takes the inside of the "fields" object without its braces. The Meter sits on a child, so errors
// have to give the path "Hud/Gauge" and not just a name.
std::string MeterScene(const std::string& fields) {
  return SceneText(R"({"id": "m", "name": "Hud", "children": [{"name": "Gauge", "components": [
    {"type": "sertest.Meter", "fields": {)" + fields + "}}]}]}");
}

TEST_F(ContentRanges, AValueOutsideItsRangeIsRefusedNamingFileObjectComponentAndField) {
  struct Case {
    const char* fields;
    const char* message;  // after "s.json: object 'Hud/Gauge', component sertest.Meter, "
  };
  // 2147483647 still fits an int32_t, so it is the range that refuses it and not the number type.
  // -1e-30 shows that the limits have no tolerance, however near to 0 a value lies.
  const Case cases[] = {
      {R"("points": 2147483647)", "field 'points': the value 2147483647 is outside the range 0..1000"},
      {R"("points": -1)", "field 'points': the value -1 is outside the range 0..1000"},
      {R"("speed": 50.5)", "field 'speed': the value 50.5 is outside the range 0..50"},
      {R"("speed": -1e-30)", "field 'speed': the value -1e-30 is outside the range 0..50"},
      {R"("extent": [1, 0, 1])", "field 'extent': the value 0 is outside the range 0.01..100"},
      {R"("gear": 3)", "field 'gear': the value 3 is outside the range 0..2"},
      {R"("weights": [0.5, 1.25])", "field 'weights[1]': the value 1.25 is outside the range 0..1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    Write("s.json", MeterScene(c.fields));
    EXPECT_EQ(LoadError("s.json"), std::string("s.json: object 'Hud/Gauge', component sertest.Meter, ") + c.message);
  }
}

TEST_F(ContentRanges, TheEndsOfARangeAreInside) {
  Write("s.json", MeterScene(R"("points": 1000, "speed": 0, "extent": [0.01, 100, 5], "gear": 2, "weights": [0, 1])"));
  Scene& s = LoadFile("s.json");
  ASSERT_EQ(log_.CountLevel(log::Level::Error), 0) << testing::PrintToString(log_.Texts());
  // The object is looked up before its component is asked for, so a failed load ends in the
  // assertion below instead of a null access.
  const Meter* m = s.Find("Hud/Gauge") ? s.Find("Hud/Gauge")->GetComponent<Meter>() : nullptr;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->points, 1000);
  EXPECT_EQ(m->gear, RangedGear::High);
  // The list from the file replaces the default {0.5} and is not appended to it.
  EXPECT_EQ(m->weights, (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(ContentRanges, TemplatesPlacementRowsAndDataAssetsAreCheckedToo) {
  Write("templates/gauge.json", R"({"format": "shearball-template", "version": 1, "root": {"name": "Gauge",
    "components": [{"type": "sertest.Meter", "fields": {"points": 5000}}]}})");
  Write("templates/ok.json", R"({"format": "shearball-template", "version": 1, "root": {"name": "Gauge",
    "components": [{"type": "sertest.Meter"}]}})");
  Write("data/prices.json", R"({"format": "shearball-asset", "version": 1, "type": "sertest.Prices",
    "fields": {"price": -5}})");

  Write("a.json", SceneText(R"({"name": "Hairs", "placements": [{"template": "templates/gauge.json",
    "rows": ["0 0 0 0 0 0 1"]}]})"));
  // The message starts with the file that holds the bad value and ends with the placement that led
  // to it.
  EXPECT_EQ(LoadError("a.json"),
            "templates/gauge.json: object 'Gauge', component sertest.Meter, field 'points': the value 5000 is outside "
            "the range 0..1000; referenced from a.json: object 'Hairs', placements[0]");

  // Uses the template without fields, whose defaults are all in range, so only the override can
  // cause the error.
  Write("b.json", SceneText(R"({"name": "Hairs", "placements": [{"template": "templates/ok.json",
    "rows": [["0 0 0 0 0 0 1", {"sertest.Meter.speed": 1e9}]]}]})"));
  EXPECT_EQ(LoadError("b.json"),
            "b.json: object 'Hairs', placements[0], rows[0], override 'sertest.Meter.speed', field 'speed': the value "
            "1e+09 is outside the range 0..50");

  // The inner catch checks the text and throws again, so the outer macro sees the type and also
  // fails if nothing was thrown.
  EXPECT_THROW(
      {
        try {
          library().Asset("data/prices.json");
        } catch (const ContentError& e) {
          EXPECT_STREQ(e.what(),
                       "data/prices.json: asset sertest.Prices, field 'price': the value -5 is outside the range "
                       "0..1000000");
          throw;
        }
      },
      ContentError);
}

TEST_F(ContentRanges, SavingRefusesAValueThatLoadingWouldRefuse) {
  Scene& s = runtime_.CreateScene("Made in code");
  SceneObject& o = s.CreateObject(Name("Gauge"));
  // Assigning the field directly passes no check; the range is first applied when the save visits
  // the fields.
  o.AddComponent<Meter>().points = 4000;
  try {
    SaveScene(s);
    ADD_FAILURE() << "saved";
  } catch (const ContentError& e) {
    EXPECT_THAT(std::string(e.what()),
                testing::HasSubstr("object 'Gauge', component sertest.Meter, field 'points': the value 4000 is "
                                   "outside the range 0..1000; it cannot be saved"));
  }
}

}  // namespace
}  // namespace sertest
