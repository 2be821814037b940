// Particle systems share their template's settings until one is changed: the settings
// must still behave as each system's own value.

#include "platform/graphics/renderer.h"
#include "support/runtime_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

class ParticleSettingsTest : public testing_support::RuntimeTest {};

// Writes one number field, as loading does; every other field is only read.
class SetOneNumber final : public FieldVisitor {
 public:
  SetOneNumber(std::string name, float value) : name_(std::move(name)), value_(value) {}
  void Field(std::string_view name, float& value) override {
    if (name == name_) value = value_;
  }
  void Field(std::string_view, bool&) override {}
  void Field(std::string_view, int32_t&) override {}
  void Field(std::string_view, std::string&) override {}
  void Field(std::string_view, Vector2&) override {}
  void Field(std::string_view, Vector3&) override {}
  void Field(std::string_view, Quaternion&) override {}
  void Field(std::string_view, Color&) override {}
  void Field(std::string_view, RefField) override {}
  void Field(std::string_view, AssetPath&) override {}
  void Field(std::string_view, AssetField) override {}
  bool BeginList(std::string_view, size_t&) override { return false; }
  void EndList() override {}
  bool BeginRecord(std::string_view) override { return false; }
  void EndRecord() override {}

 private:
  std::string name_;
  float value_;
};

TEST_F(ParticleSettingsTest, CopiesReadTheirTemplatesSettingsAndChangeOnlyTheirOwn) {
  Scene& s = Load("Level", [](Scene&) {});
  SceneObject tmpl("Unit");
  ParticleSettings& looks = tmpl.AddComponent<ParticleSystem>().EditSettings();
  looks.burstCount = 5;
  looks.color = Color{1, 0, 0, 1};
  SceneObject& holder = s.CreateObject("Holder");
  auto copy = [&] { return runtime_.Instantiate(tmpl, &holder.GetTransform()).GetComponent<ParticleSystem>(); };
  ParticleSystem* a = copy();
  ParticleSystem* b = copy();
  ParticleSystem* c = copy();
  for (ParticleSystem* p : {a, b, c}) {
    EXPECT_EQ(p->Settings().burstCount, 5);
    EXPECT_EQ(p->Settings().color, (Color{1, 0, 0, 1}));
  }

  a->EditSettings().burstCount = 9;
  // A visitor that only reads (as the copies' reference remapping does) changes nothing.
  SetOneNumber reader("no such field", 0.0f);
  b->VisitFields(reader);
  SetOneNumber loader("speed", 7.5f);
  c->VisitFields(loader);
  tmpl.GetComponent<ParticleSystem>()->EditSettings().lifetime = 2.0f;  // after the copies: theirs stay

  EXPECT_EQ(a->Settings().burstCount, 9);
  EXPECT_EQ(b->Settings().burstCount, 5);
  EXPECT_EQ(c->Settings().burstCount, 5);
  EXPECT_EQ(c->Settings().speed, 7.5f);
  for (ParticleSystem* p : {a, b}) EXPECT_EQ(p->Settings().speed, ParticleSettings{}.speed);
  for (ParticleSystem* p : {a, b, c}) EXPECT_EQ(p->Settings().lifetime, ParticleSettings{}.lifetime);
  EXPECT_EQ(tmpl.GetComponent<ParticleSystem>()->Settings().burstCount, 5);
  // A system made fresh starts from the defaults, whatever others did to theirs.
  EXPECT_EQ(s.CreateObject("Fresh").AddComponent<ParticleSystem>().Settings().burstCount, ParticleSettings{}.burstCount);
}

}  // namespace
}  // namespace platform
