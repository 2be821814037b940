// Particle systems share their template's settings until one is changed: the settings
// must still behave as each system's own value.

#include "platform/graphics/renderer.h"
#include "support/runtime_fixture.h"
#include "support/write_one_float.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

class ParticleSettingsTest : public testing_support::RuntimeTest {};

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
  testing_support::WriteOneFloat reader("no such field", 0.0f);
  b->VisitFields(reader);
  testing_support::WriteOneFloat loader("speed", 7.5f);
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
