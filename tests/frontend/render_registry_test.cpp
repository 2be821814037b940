// The render registry: membership follows the renderers' life, slots stay put, and only
// what changed is reported to the front end.

#include "support/allocation_counter.h"
#include "platform/graphics/animator.h"
#include "platform/graphics/default_meshes.h"
#include "platform/graphics/mesh_library.h"
#include "platform/graphics/render_registry.h"
#include "platform/graphics/renderer.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "support/runtime_fixture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

#include <atomic>
#include <cstddef>


namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Puts renderers into a scene, syncs the render registry and checks how they are grouped into
// batches and which instance slots are reported as changed. Make builds an object with a mesh name
// and one material; Reg fetches the registry from the runtime, creating it on first use; BatchOf
// and SlotOf then find where a renderer landed. Changes pile up in a batch until they are cleared,
// so a test calls Take to get a clean start, changes something, syncs and looks at Changed. Batch
// pointers belong to the registry and must be looked up again once a batch may have emptied.
class Registry : public testing_support::RuntimeTest {
 protected:
  Registry() {
    MeshLibrary& library = runtime_.Service<MeshLibrary>();
    // Just these two meshes are registered; "blade" must stay out, since the missing-mesh test
    // depends on its absence.
    library.Add("strand", std::make_shared<const Mesh>(MakeStrandMesh()));
    library.Add("player", std::make_shared<const Mesh>(MakePlayerMesh()));
    scene_ = &runtime_.CreateScene("Test");
  }

  MeshRenderer& Make(const char* name, const char* mesh, const char* shader = "lit", Vector3 at = {},
                     Transform* parent = nullptr, Color color = Color::White()) {
    SceneObject& o = scene_->CreateObject(name, parent);
    o.GetTransform().SetPosition(at);
    o.AddComponent<MeshFilter>().meshName = mesh;
    Material m;
    m.shader = shader;
    m.color = color;
    auto& r = o.AddComponent<MeshRenderer>();
    r.SetMaterials({m});
    return r;
  }

  // The first call creates the registry, so a test that checks for its absence must use
  // FindService and not call this beforehand.
  RenderRegistry& Reg() { return runtime_.Service<RenderRegistry>(); }
  // Returns null when no such batch exists, which tests also use to see that an empty batch was
  // dropped.
  const RenderBatch* BatchOf(std::string_view mesh, ShaderKind shader = ShaderKind::Lit) {
    for (const auto& b : Reg().Batches())
      if (b->MeshName() == mesh && b->Shader() == shader) return b.get();
    return nullptr;
  }
  // ChangedSlots is reached through a const_cast because the tests hold const batches. The span is
  // copied into a vector so that the result does not depend on the batch's own storage.
  static std::vector<uint32_t> Changed(const RenderBatch* batch) {
    auto span = const_cast<RenderBatch*>(batch)->ChangedSlots();
    return {span.begin(), span.end()};
  }
  // What a front end does each frame: sync, then take every batch's changes.
  void Take() {
    // Syncing first turns pending moves and new members into reported changes, so the clearing
    // below removes those too and the next check sees just what happens afterwards.
    Reg().Sync();
    for (const auto& b : Reg().Batches()) b->ClearChanges();
  }
  // Linear search by address. A renderer that is not found fails the test but still returns slot
  // 0, so the caller runs on and may report further mismatches.
  static size_t SlotOf(const RenderBatch* batch, const MeshRenderer& r) {
    for (size_t i = 0; i < batch->Size(); ++i)
      if (batch->Member(i) == &r) return i;
    ADD_FAILURE() << "renderer not in the batch";
    return 0;
  }

  Scene* scene_ = nullptr;
};

TEST_F(Registry, RenderersSharingMeshAndShadingShareABatch) {
  MeshRenderer& a = Make("A", "strand", "hair", {1, 2, 3}, nullptr, Color{0.5f, 0.25f, 1.0f, 1.0f});
  Make("B", "strand", "hair");
  Make("C", "strand", "lit");
  Make("D", "player", "lit");
  Reg().Sync();
  // Four renderers make three batches: A and B share both mesh and shader, C differs from them by
  // shader and D by mesh.
  ASSERT_EQ(Reg().Batches().size(), 3u);
  const RenderBatch* hair = BatchOf("strand", ShaderKind::Hair);
  ASSERT_NE(hair, nullptr);
  EXPECT_EQ(hair->LiveCount(), 2u);
  EXPECT_EQ(BatchOf("strand", ShaderKind::Lit)->LiveCount(), 1u);
  EXPECT_EQ(hair->GetMesh(), runtime_.Service<MeshLibrary>().Find("strand"));
  const RenderInstance& in = hair->Instances()[SlotOf(hair, a)];
  EXPECT_EQ(in.Position(), Vector3(1, 2, 3));
  EXPECT_EQ(in.color, (Color{0.5f, 0.25f, 1.0f, 1.0f}));
  EXPECT_EQ(Reg().GetStats().members, 4u);
}

TEST_F(Registry, InstancesHoldTheWorldMatrixOfNestedObjects) {
  SceneObject& root = scene_->CreateObject("Root");
  root.GetTransform().SetPosition({0, 10, 0});
  root.GetTransform().SetRotation(Euler({0, 90, 0}));
  root.GetTransform().SetLocalScale({2, 2, 2});
  MeshRenderer& child = Make("Child", "player", "lit", {}, &root.GetTransform());
  // Make placed the child at the world origin; this replaces that with an offset in the parent's
  // frame. Scaled by 2 and turned 90° about y, (1, 0, 0) becomes (0, 0, −2), so the child ends at
  // (0, 10, −2).
  child.GetTransform().SetLocalPosition({1, 0, 0});
  Reg().Sync();
  const RenderBatch* batch = BatchOf("player");
  const Matrix4 expected = child.GetTransform().LocalToWorldMatrix();
  const Matrix4 actual = batch->Instances()[SlotOf(batch, child)].Matrix();
  // glm matrices are indexed column first. The comparison has a tolerance because the instance's
  // matrix and the transform's need not round alike.
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5f) << c << "," << r;
}

TEST_F(Registry, StaticRenderersReportNothingAfterTheirFirstUpload) {
  for (int i = 0; i < 50; ++i) Make("Strand", "strand", "hair", {static_cast<float>(i), 0, 0});
  Reg().Sync();
  const RenderBatch* hair = BatchOf("strand", ShaderKind::Hair);
  EXPECT_TRUE(hair->AllChanged()) << "a new batch is uploaded whole";
  Take();
  // The counter is noted after the first upload is taken, so any later rewrite shows up as a
  // difference even if its slot had been cleared again.
  const uint64_t changes = hair->ChangeCount();
  Frames(5);
  Take();
  EXPECT_FALSE(hair->AllChanged());
  EXPECT_THAT(Changed(hair), IsEmpty());
  EXPECT_EQ(hair->ChangeCount(), changes);
  EXPECT_EQ(Reg().GetStats().rewrittenLastSync, 0u);
}

TEST_F(Registry, OnlyMovedRenderersAreRewrittenAndTheirChildrenWithThem) {
  MeshRenderer& parent = Make("Parent", "player");
  MeshRenderer& child = Make("Child", "player", "lit", {0, 1, 0}, &parent.GetTransform());
  MeshRenderer& still = Make("Still", "player");
  Take();
  parent.GetTransform().SetPosition({5, 0, 0});
  parent.GetTransform().SetPosition({6, 0, 0});  // twice in one frame: one rewrite
  Reg().Sync();
  const RenderBatch* batch = BatchOf("player");
  // ElementsAre checks order and count: the parent's slot comes once despite two moves, followed
  // by the child's, although the child's own transform was never touched.
  EXPECT_THAT(Changed(batch), ElementsAre(SlotOf(batch, parent), SlotOf(batch, child)));
  EXPECT_EQ(Reg().GetStats().rewrittenLastSync, 2u);
  // The child keeps its offset of (0, 1, 0) from the parent, so the parent's last position (6, 0,
  // 0) puts it at (6, 1, 0).
  EXPECT_EQ(batch->Instances()[SlotOf(batch, child)].Position(), Vector3(6, 1, 0));
  EXPECT_EQ(batch->Instances()[SlotOf(batch, still)].Position(), Vector3(0, 0, 0));
}

TEST_F(Registry, ALeavingRendererLeavesAHoleTheNextOneFills) {
  MeshRenderer& a = Make("A", "strand", "hair", {1, 0, 0});
  MeshRenderer& b = Make("B", "strand", "hair", {2, 0, 0});
  MeshRenderer& c = Make("C", "strand", "hair", {3, 0, 0});
  Take();
  const RenderBatch* hair = BatchOf("strand", ShaderKind::Hair);
  // Slots are given out in order of creation, so A, B and C sit in 0, 1 and 2; the literal 1 used
  // below is B's slot.
  const size_t slotA = SlotOf(hair, a), slotC = SlotOf(hair, c);

  b.GetSceneObject().SetActive(false);  // a cut strand
  Reg().Sync();
  // Size counts slots, holes included, while LiveCount counts members: one hole among three leaves
  // 3 and 2. Code that walks the slots must expect a null Member.
  EXPECT_EQ(hair->Size(), 3u);
  EXPECT_EQ(hair->LiveCount(), 2u);
  EXPECT_EQ(hair->Member(1), nullptr);
  EXPECT_EQ(hair->Instances()[1].rows[0], Vector4(0.0f)) << "a hole is an all-zero instance";
  EXPECT_THAT(Changed(hair), ElementsAre(1u));
  EXPECT_EQ(SlotOf(hair, a), slotA) << "nobody else moves";
  EXPECT_EQ(SlotOf(hair, c), slotC);
  Take();

  MeshRenderer& d = Make("D", "strand", "hair", {4, 0, 0});
  Reg().Sync();
  EXPECT_EQ(SlotOf(hair, d), 1u);
  EXPECT_EQ(hair->Size(), 3u);
  EXPECT_EQ(hair->Instances()[1].Position(), Vector3(4, 0, 0));

  b.GetSceneObject().SetActive(true);  // back again: a new slot at the end
  Reg().Sync();
  EXPECT_EQ(hair->LiveCount(), 4u);
  // D has taken B's old slot and no hole is left, so B is appended after slots 0 to 2.
  EXPECT_EQ(SlotOf(hair, b), 3u);
}

TEST_F(Registry, DisabledRenderersAndInactiveParentsAreNotDrawn) {
  SceneObject& group = scene_->CreateObject("Group");
  MeshRenderer& inGroup = Make("InGroup", "player", "lit", {}, &group.GetTransform());
  MeshRenderer& alone = Make("Alone", "player");
  Reg().Sync();
  EXPECT_EQ(BatchOf("player")->LiveCount(), 2u);
  // Two ways of leaving are tried together: through an inactive parent and through the component's
  // own switch. With both gone the batch has no live member.
  group.SetActive(false);
  alone.SetEnabled(false);
  Reg().Sync();
  EXPECT_EQ(BatchOf("player"), nullptr) << "an empty batch is dropped";
  group.SetActive(true);
  Reg().Sync();
  ASSERT_NE(BatchOf("player"), nullptr);
  // The batch is made anew, so slots start at 0 again; "Alone" is still disabled and does not
  // return with the group.
  EXPECT_EQ(BatchOf("player")->Member(0), &inGroup);
}

TEST_F(Registry, DestroyedRenderersLeaveWhenReleased) {
  MeshRenderer& a = Make("A", "player");
  Make("B", "player");
  Take();
  // Destroy only marks the object; the renderer is released when the frame ends, after which the
  // reference `a` must not be used.
  runtime_.Destroy(a.GetSceneObject());
  Frame();  // released at the end of this frame
  Reg().Sync();
  const RenderBatch* batch = BatchOf("player");
  EXPECT_EQ(batch->LiveCount(), 1u);
  EXPECT_EQ(Reg().GetStats().members, 1u);
}

TEST_F(Registry, CopiesOfARegisteredRendererJoinWithSlotsOfTheirOwn) {
  MeshRenderer& original = Make("Original", "player", "lit", {1, 0, 0});
  // The original must already have its slot before it is copied, or the test could not tell
  // whether a copy wrongly takes over its source's registration.
  Reg().Sync();
  SceneObject& copy = runtime_.Instantiate(original.GetSceneObject(), Vector3(7, 0, 0), IdentityRotation());
  Reg().Sync();
  const RenderBatch* batch = BatchOf("player");
  ASSERT_EQ(batch->LiveCount(), 2u);
  MeshRenderer& copied = *copy.GetComponent<MeshRenderer>();
  EXPECT_NE(SlotOf(batch, copied), SlotOf(batch, original));
  EXPECT_EQ(batch->Instances()[SlotOf(batch, copied)].Position(), Vector3(7, 0, 0));
  EXPECT_EQ(batch->Instances()[SlotOf(batch, original)].Position(), Vector3(1, 0, 0));
}

TEST_F(Registry, MadeAfterTheSceneItFilesOnlyTheLiveRenderers) {
  Make("Live", "player");
  Make("Disabled", "player").SetEnabled(false);
  MeshRenderer& inactive = Make("Inactive", "player");
  inactive.GetSceneObject().SetActive(false);
  ASSERT_EQ(runtime_.FindService<RenderRegistry>(), nullptr) << "nothing draws yet: no registry";
  // This call creates the registry, which has to find renderers that were there before it. Of the
  // three, one is disabled and one sits on an inactive object, so one is filed.
  Reg().Sync();
  EXPECT_EQ(BatchOf("player")->LiveCount(), 1u);
  inactive.GetSceneObject().SetActive(true);
  // No Sync comes in between: a renderer joins its batch at the moment it becomes active, while
  // Sync brings the instance data up to date.
  EXPECT_EQ(BatchOf("player")->LiveCount(), 2u);
}

TEST_F(Registry, HeadlessRunsNeverMakeARegistry) {
  Make("A", "player").GetTransform().SetPosition({1, 1, 1});
  // Neither adding and moving a renderer nor running frames may create the registry as a side
  // effect.
  Frames(3);
  EXPECT_EQ(runtime_.FindService<RenderRegistry>(), nullptr);
}

TEST_F(Registry, MaterialChangesRewriteTheColourOrMoveToAnotherBatch) {
  MeshRenderer& r = Make("R", "player");
  Make("Other", "player");
  Take();
  // This is a copy; editing it changes nothing on the renderer until SetMaterials hands it back.
  std::vector<Material> m = r.Materials();
  m[0].color = Color{1, 0, 0, 1};
  r.SetMaterials(m);
  Reg().Sync();
  const RenderBatch* lit = BatchOf("player");
  // A new colour keeps the renderer in its batch and slot, so that one slot is rewritten.
  EXPECT_THAT(Changed(lit), ElementsAre(SlotOf(lit, r)));
  EXPECT_EQ(lit->Instances()[SlotOf(lit, r)].color, (Color{1, 0, 0, 1}));
  Take();

  // The shader is part of what selects a batch, so this change takes the renderer out of the lit
  // batch, leaving "Other" there, and files it in a new unlit one.
  m[0].shader = "unlit";
  r.SetMaterials(m);
  Reg().Sync();
  ASSERT_NE(BatchOf("player", ShaderKind::Unlit), nullptr);
  EXPECT_EQ(BatchOf("player", ShaderKind::Unlit)->Member(0), &r);
  EXPECT_EQ(BatchOf("player", ShaderKind::Lit)->LiveCount(), 1u);
}

TEST_F(Registry, UnknownShadersAreDrawnLitAndNamedOnce) {
  Make("A", "player", "toon");
  Make("B", "player", "toon");
  Reg().Sync();
  EXPECT_EQ(BatchOf("player", ShaderKind::Lit)->LiveCount(), 2u);
  // Two renderers use the same unknown name, yet the log holds a single message.
  EXPECT_EQ(log_.CountContaining("unknown shader 'toon'"), 1);
}

TEST_F(Registry, MissingMeshesDrawNothingUntilAddedAndAreLoggedOnce) {
  Make("A", "blade");
  Make("B", "blade");
  // With neither a mesh name nor a MeshFilter there is no batch to file this renderer in; it only
  // has to be logged.
  scene_->CreateObject("NoFilter").AddComponent<MeshRenderer>();
  Reg().Sync();
  EXPECT_EQ(log_.CountContaining("No mesh named 'blade'"), 1);
  EXPECT_EQ(log_.CountContaining("'NoFilter' names no mesh and has no MeshFilter"), 1);
  const RenderBatch* blade = BatchOf("blade");
  ASSERT_NE(blade, nullptr);
  EXPECT_EQ(blade->GetMesh(), nullptr);
  // Renderers of an unknown mesh are still filed, in a batch whose mesh is null, so they are ready
  // as soon as the mesh arrives.
  EXPECT_EQ(blade->LiveCount(), 2u);

  runtime_.Service<MeshLibrary>().Add("blade", std::make_shared<const Mesh>(MakeBladeMesh()));
  Reg().Sync();
  EXPECT_NE(blade->GetMesh(), nullptr);
  // The batch object is the same one as before and finds its mesh during Sync; its instances are
  // then reported as needing a full upload.
  EXPECT_TRUE(blade->AllChanged());
  Make("C", "blade");  // files with the others now the mesh is known
  Reg().Sync();
  EXPECT_EQ(blade->LiveCount(), 3u);
}

TEST_F(Registry, ManyChangesAskForAWholeUpload) {
  std::vector<MeshRenderer*> all;
  for (int i = 0; i < 2000; ++i) all.push_back(&Make("S", "strand", "hair"));
  Take();
  // Steps of 7 reach index 693 and never hit a renderer twice, so exactly 100 of the 2000 slots
  // change, few enough to be listed one by one.
  for (int i = 0; i < 100; ++i) all[i * 7]->GetTransform().SetPosition({1, 0, 0});
  Reg().Sync();
  const RenderBatch* hair = BatchOf("strand", ShaderKind::Hair);
  EXPECT_FALSE(hair->AllChanged());
  EXPECT_EQ(Changed(hair).size(), 100u);
  Take();
  for (MeshRenderer* r : all) r->GetTransform().SetPosition({2, 0, 0});
  Reg().Sync();
  EXPECT_TRUE(hair->AllChanged());
  // Once a whole upload is asked for, the slot list stays empty. A reader must therefore test
  // AllChanged first, or it would take this for "nothing changed".
  EXPECT_THAT(Changed(hair), IsEmpty());
}

TEST_F(Registry, MostlyHolesAreClosedUpKeepingTheOrder) {
  std::vector<MeshRenderer*> all;
  for (int i = 0; i < 3000; ++i) all.push_back(&Make("S", "strand", "hair", {static_cast<float>(i), 0, 0}));
  Take();
  for (int i = 0; i < 3000; ++i)
    if (i % 3 != 0) all[i]->GetSceneObject().SetActive(false);
  Reg().Sync();
  const RenderBatch* hair = BatchOf("strand", ShaderKind::Hair);
  // Closing up shrinks the batch to its 1000 live members. They keep their order, so slot s holds
  // the renderer created as number 3s, for example slot 2 holds number 6.
  ASSERT_EQ(hair->Size(), 1000u);
  EXPECT_TRUE(hair->AllChanged());
  for (size_t s = 0; s < hair->Size(); ++s) {
    ASSERT_EQ(hair->Member(s), all[s * 3]) << s;
    EXPECT_EQ(hair->Instances()[s].Position().x, static_cast<float>(s * 3));
  }
  Take();
  // Renderer 300 moved from slot 300 to slot 100 when the holes closed. If its remembered slot
  // were stale, the wrong entry would be emptied here. This single hole among 1000 slots stays
  // open.
  all[300]->GetSceneObject().SetActive(false);  // slots still right after closing up
  Reg().Sync();
  EXPECT_EQ(hair->Member(100), nullptr);
  EXPECT_EQ(hair->LiveCount(), 999u);
}

TEST_F(Registry, AnimatedRenderersArePosedInTheirAnimatorsFrameEverySync) {
  SceneObject& model = scene_->CreateObject("Model");
  model.GetTransform().SetPosition({10, 0, 0});
  model.GetTransform().SetRotation(Euler({0, 90, 0}));
  model.AddComponent<MeshFilter>().meshName = "player";
  MeshRenderer& body = model.AddComponent<MeshRenderer>();
  model.AddComponent<Animator>();
  MeshRenderer& blade = Make("Blade", "player", "lit", {}, &model.GetTransform());
  // The model's quarter turn about y carries local +z to world +x, so the blade stands at x = 10 +
  // 1 = 11.
  blade.GetTransform().SetLocalPosition({0, 0, 1});
  MeshRenderer& still = Make("Still", "player");
  // Lift by the scaled time, along the animator's own up.
  Reg().SetPoseFunction([](const Animator&, double time) {
    // The lift equals the time, so an instance's height shows directly which time its pose was
    // computed for.
    return glm::translate(Matrix4(1.0f), Vector3(0.0f, static_cast<float>(time), 0.0f));
  });
  Frame();
  Reg().Sync();
  const RenderBatch* batch = BatchOf("player");
  // The body shares its object with the animator and the blade is a child of it, so both count;
  // "Still" has no animator above it.
  EXPECT_EQ(Reg().GetStats().animated, 2u);
  const float t = static_cast<float>(runtime_.Time().time);
  const Vector3 bodyAt = batch->Instances()[SlotOf(batch, body)].Position();
  const Vector3 bladeAt = batch->Instances()[SlotOf(batch, blade)].Position();
  EXPECT_NEAR(bodyAt.y, t, 1e-5f);
  EXPECT_NEAR(bodyAt.x, 10.0f, 1e-5f);
  EXPECT_NEAR(bladeAt.y, t, 1e-5f) << "the blade rides with its animator";
  EXPECT_NEAR(bladeAt.x, 11.0f, 1e-4f) << "turned a quarter with the model";
  Take();
  Frame();
  Reg().Sync();
  // No transform was touched since Take, yet both posed slots are reported, because their pose
  // depends on the time. "Still" is not.
  EXPECT_THAT(Changed(batch), ElementsAre(SlotOf(batch, body), SlotOf(batch, blade)));
  EXPECT_EQ(batch->Instances()[SlotOf(batch, still)].Position(), Vector3(0.0f));
}

TEST_F(Registry, PlayedBurstsAreListedUntilTheirLifetimeEnds) {
  // The registry has to exist before Play, since that is when it takes note of a burst.
  Reg();
  SceneObject& o = scene_->CreateObject("Effect");
  auto& effect = o.AddComponent<ParticleSystem>();
  effect.EditSettings().lifetime = 0.5f;
  auto& other = scene_->CreateObject("Other").AddComponent<ParticleSystem>();
  Frame();
  effect.Play();
  effect.Play();  // listed once
  other.Play();
  Reg().Sync();
  EXPECT_EQ(Reg().Bursts().size(), 2u);
  runtime_.Destroy(other.GetSceneObject());
  // After 0.3 s the burst with a 0.5 s lifetime is still listed, while the destroyed one has gone.
  // The second run brings it to 0.6 s, past its end.
  RunFor(0.3f);
  Reg().Sync();
  ASSERT_EQ(Reg().Bursts().size(), 1u);
  EXPECT_EQ(Reg().Bursts()[0].Get(), &effect);
  RunFor(0.3f);
  Reg().Sync();
  EXPECT_THAT(Reg().Bursts(), IsEmpty());
}

TEST_F(Registry, TheRuntimeMayGoWhileTheRegistryHoldsMembers) {
  // Regression guard for the teardown order: scenes are released before services.
  auto rt = std::make_unique<Runtime>();
  rt->Service<MeshLibrary>().Add("player", std::make_shared<const Mesh>(MakePlayerMesh()));
  Scene& s = rt->CreateScene("Gone");
  SceneObject& o = s.CreateObject("A");
  o.AddComponent<MeshFilter>().meshName = "player";
  o.AddComponent<MeshRenderer>();
  // Creates the registry and files the renderer, so that it really holds a member when the runtime
  // is torn down on the next line.
  rt->Service<RenderRegistry>().Sync();
  rt.reset();
  // A second runtime has come and gone, so the fixture's own is made current again for whatever
  // runs after this test body.
  runtime_.MakeCurrent();
  SUCCEED();
}


TEST_F(Registry, AWarmSyncAllocatesNothing) {
  using testing_support::AllocationCounter;
  if (!AllocationCounter::Available()) GTEST_SKIP() << "allocation counting needs the address sanitizer build";
  std::vector<MeshRenderer*> strands;
  for (int i = 0; i < 500; ++i) strands.push_back(&Make("S", "strand", "hair", {static_cast<float>(i), 0, 0}));
  MeshRenderer& mover = Make("Mover", "player");
  mover.GetSceneObject().AddComponent<Animator>();
  Reg().SetPoseFunction([](const Animator&, double) { return Matrix4(1.0f); });
  // One frame's work: an animated renderer and one strand move, then the changes are read and
  // cleared as a front end would. Index i picks a different strand each time, so the counted
  // frames also touch strands that had not moved before.
  auto frame = [&](int i) {
    mover.GetTransform().SetPosition({static_cast<float>(i), 0, 0});
    strands[static_cast<size_t>(i)]->GetTransform().SetPosition({0, static_cast<float>(i), 0});
    Reg().Sync();
    for (const auto& b : Reg().Batches()) {
      // The result is dropped on purpose; the call is here so that any allocation made while
      // listing the slots is counted too.
      b->ChangedSlots();
      b->ClearChanges();
    }
  };
  // The first five frames may allocate while buffers grow to their working size; the 45 frames
  // after them must not.
  for (int i = 0; i < 5; ++i) frame(i);
  AllocationCounter::Start();
  for (int i = 5; i < 50; ++i) frame(i);
  // Counting stops before the check, so nothing gtest allocates is included.
  const int allocations = AllocationCounter::Stop();
  EXPECT_EQ(allocations, 0);
}

}  // namespace
}  // namespace platform
