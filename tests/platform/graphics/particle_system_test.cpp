// Particle systems and renderers share their template's settings and materials until one
// is changed: they must still behave as each one's own value. A particle system's play
// state is its own from its first play.

#include "platform/graphics/renderer.h"
#include "support/runtime_fixture.h"
#include "support/write_one_float.h"

#include <gtest/gtest.h>

#include <cmath>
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

// The play state is made at a system's first play: before it every system reads as never
// played, and afterwards each has its own, which a copy takes with it.
TEST_F(ParticleSettingsTest, EachSystemHasItsOwnPlayStateAndACopyTakesIt) {
  Scene& s = Load("Level", [](Scene&) {});
  SceneObject tmpl("Unit");
  tmpl.AddComponent<ParticleSystem>();
  SceneObject& holder = s.CreateObject("Holder");
  auto copyOf = [&](const SceneObject& original) -> ParticleSystem& {
    return *runtime_.Instantiate(original, &holder.GetTransform()).GetComponent<ParticleSystem>();
  };
  ParticleSystem& a = copyOf(tmpl);
  ParticleSystem& b = copyOf(tmpl);
  for (const ParticleSystem* p : {&a, &b}) {
    EXPECT_EQ(p->PlayCount(), 0);
    EXPECT_EQ(p->LastPlayTime(), -1e9);
    EXPECT_EQ(p->LastPlayPosition(), Vector3(0.0f));
    EXPECT_EQ(p->LastPlayRotation(), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(p->IsPlaying());
  }

  Frame();
  const Quaternion turned = glm::angleAxis(0.5f, Vector3(0.0f, 1.0f, 0.0f));
  a.GetTransform().SetPosition(Vector3(1.0f, 2.0f, 3.0f));
  a.GetTransform().SetRotation(turned);
  const Vector3 pos = a.GetTransform().Position();
  const Quaternion rot = a.GetTransform().Rotation();
  a.Play();
  const double playedAt = runtime_.Time().time;
  EXPECT_EQ(a.PlayCount(), 1);
  EXPECT_EQ(a.LastPlayTime(), playedAt);
  EXPECT_EQ(a.LastPlayPosition(), pos);
  EXPECT_EQ(a.LastPlayRotation(), rot);
  EXPECT_GT(glm::distance(pos, Vector3(0.0f)), 3.0f);
  EXPECT_GT(std::fabs(glm::dot(rot, turned)), 0.9999f);
  EXPECT_TRUE(a.IsPlaying());
  EXPECT_EQ(b.PlayCount(), 0) << "a copy of the same template played";

  ParticleSystem& c = copyOf(a.GetSceneObject());
  EXPECT_EQ(c.PlayCount(), 1);
  EXPECT_EQ(c.LastPlayTime(), playedAt);
  EXPECT_EQ(c.LastPlayPosition(), pos);
  EXPECT_EQ(c.LastPlayRotation(), rot);
  Frame();
  c.Play();
  EXPECT_EQ(c.PlayCount(), 2);
  EXPECT_GT(c.LastPlayTime(), playedAt);
  EXPECT_EQ(a.PlayCount(), 1) << "the copy's play changed the original's";
  EXPECT_EQ(a.LastPlayTime(), playedAt);

  // Released systems give their state back (the sanitizer build sees a leak or a double free).
  runtime_.Destroy(a.GetSceneObject());
  runtime_.Destroy(b.GetSceneObject());
  Frame();
  EXPECT_EQ(c.PlayCount(), 2);
}

// Renderers share their template's materials the same way.
TEST_F(ParticleSettingsTest, RenderersReadTheirTemplatesMaterialsAndChangeOnlyTheirOwn) {
  Scene& s = Load("Level", [](Scene&) {});
  SceneObject tmpl("Strand");
  Material red;
  red.color = Color{1, 0, 0, 1};
  tmpl.AddComponent<MeshRenderer>().SetMaterials({red});
  SceneObject& holder = s.CreateObject("Holder");
  auto copy = [&] { return runtime_.Instantiate(tmpl, &holder.GetTransform()).GetComponent<MeshRenderer>(); };
  MeshRenderer* a = copy();
  MeshRenderer* b = copy();
  Material blue;
  blue.color = Color{0, 0, 1, 1};
  a->SetMaterials({blue, red});
  tmpl.GetComponent<MeshRenderer>()->SetMaterials({});
  EXPECT_EQ(a->Materials(), (std::vector<Material>{blue, red}));
  EXPECT_EQ(b->Materials(), std::vector<Material>{red});
  EXPECT_EQ(b->MainMaterial().color, red.color);
  EXPECT_EQ(tmpl.GetComponent<MeshRenderer>()->MainMaterial(), Material{}) << "no materials: the fallback";
  EXPECT_EQ(s.CreateObject("Fresh").AddComponent<MeshRenderer>().Materials(), std::vector<Material>{Material{}});
}

}  // namespace
}  // namespace platform
