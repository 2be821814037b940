// The spawner example: its beat, its log lines, where it puts objects; and the example's
// content (pools, group, templates and scene) as the game ships it.

#include "pooling_fixture.h"

#include "platform/serialization/build_list.h"
#include "platform/serialization/content_library.h"
#include "platform/serialization/scene_file.h"
#include "pooling/examples/spawner.h"
#include "pooling/examples/spawner_scene.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace pooling_test {
namespace {

using testing::ElementsAre;

// Runs the Spawner example twice over: first against pools made in code, where timing, log lines
// and positions can be checked exactly, then against the content files the game ships. In the
// first part LoadSpawner puts a pooler and a spawner into one scene, RunFor advances it in 20 ms
// steps, and SpawnLines and Made read the result from the log and the hierarchy. The second part
// points the content library at the shipped directory, compares files with what the savers
// produce, and plays the example scene.
const char* const kLines[] = {"Spawned concrete object 1!", "Spawned concrete object 2!", "Spawned concrete object 3!",
                              "Spawned three random objects from group cubes!"};

class SpawnerExample : public PoolingTest {
 protected:
  static constexpr float kStep = 0.02f;

  // Builds the scene itself instead of calling LoadPooler, since the spawner has to be in the same
  // scene as the pooler. Positions are measured from `at`.
  void LoadSpawner(platform::Vector3 at) {
    for (const char* tag : {"1", "2", "3"}) {
      auto pool = MakePool(std::string("Shape") + tag);
      pool->nameAsTag = false;
      pool->poolTag = tag;
    }
    // Pool "2" is left out, so objects from it come from the concrete spawns alone.
    MakeGroup("cubes", {{1, pools_[0]}, {3, pools_[2]}});
    Load("Example", [this, at](platform::Scene& s) {
      SceneObject& o = s.CreateObject("Pooler");
      auto& pooler = o.AddComponent<ObjectPooler>();
      for (const auto& p : pools_) pooler.pools.emplace_back(p);
      for (const auto& g : groups_) pooler.poolGroups.emplace_back(g);
      SceneObject& spawner = s.CreateObject("Spawner");
      spawner.GetTransform().SetPosition(at);
      spawner.AddComponent<ObjectPooling::Spawner>();
    });
  }

  std::vector<std::string> SpawnLines() {
    std::vector<std::string> out;
    for (const auto& l : log_.Lines())
      if (l.text.rfind("Spawned", 0) == 0) out.push_back(l.text);
    return out;
  }
  // Adds up the children of all holders. This equals the number of spawns only while nothing is
  // returned and reused, which holds here because the pools have no automatic return.
  size_t Made() {
    size_t n = 0;
    SceneObject& pooler = *runtime_.ActiveScene()->Find("Pooler");
    for (size_t i = 0; i < pooler.ChildCount(); ++i) n += pooler.ChildAt(i).ChildCount();
    return n;
  }
};

TEST_F(SpawnerExample, SpawnsSixObjectsEveryTwoAndAHalfSecondsWithItsLinesInOrder) {
  LoadSpawner({0, 1, 0});
  RunFor(0.48f, kStep);
  EXPECT_EQ(Made(), 0u) << "nothing before half a second";
  RunFor(0.04f, kStep);
  EXPECT_EQ(Made(), 1u);
  EXPECT_THAT(SpawnLines(), ElementsAre(kLines[0]));
  RunFor(2.0f, kStep);  // 2.52 s: the first round is complete
  // Three concrete objects and three random ones make up a round.
  EXPECT_EQ(Made(), 6u);
  EXPECT_THAT(SpawnLines(), ElementsAre(kLines[0], kLines[1], kLines[2], kLines[3]));
  RunFor(2.5f, kStep);  // 5.02 s: the second round ended at 5 s, the third begins at 5.5 s
  EXPECT_EQ(Made(), 12u) << "nothing is returned: every spawn makes an object";
  EXPECT_THAT(SpawnLines(),
              ElementsAre(kLines[0], kLines[1], kLines[2], kLines[3], kLines[0], kLines[1], kLines[2], kLines[3]));
}

TEST_F(SpawnerExample, EveryObjectLiesInTheSpawnersPlaneWithinItsReach) {
  const platform::Vector3 at{2, 1, 7};
  LoadSpawner(at);
  // Rounds last 2.5 s, so five are complete at 12.5 s and the sixth has not spawned yet: 5 × 6 =
  // 30 objects.
  RunFor(12.6f, kStep);
  SceneObject& pooler = *runtime_.ActiveScene()->Find("Pooler");
  size_t seen = 0;
  for (size_t i = 0; i < pooler.ChildCount(); ++i)
    for (size_t j = 0; j < pooler.ChildAt(i).ChildCount(); ++j) {
      const platform::Vector3 p = pooler.ChildAt(i).ChildAt(j).GetTransform().Position();
      EXPECT_EQ(p.z, at.z);
      EXPECT_GE(p.x - at.x, -3.0f);
      EXPECT_LE(p.x - at.x, 2.0f);
      EXPECT_GE(p.y - at.y, -6.0f);
      EXPECT_LE(p.y - at.y, 4.0f);
      // The spawner stands at a whole x, so a whole world x means that the offset is whole too.
      EXPECT_EQ(p.x, std::round(p.x));
      ++seen;
    }
  EXPECT_EQ(seen, 30u);
}

TEST_F(SpawnerExample, AMissingPoolStopsTheRoundAtThatSpawn) {
  LoadSpawner({0, 0, 0});
  // Works although the scene is already loaded, because tags are read when the pooler is first
  // used. The spawn from "1" still succeeds; the next one, from "2", throws.
  pools_[1]->poolTag = "two";  // registered under another tag when the pooler initializes
  RunFor(1.2f, kStep);
  EXPECT_EQ(log_.Count(platform::log::Level::Error, "Threse is no pool with pooltag == 2"), 1);
  // Brings the total to 4.2 s. A routine that had survived would have begun another round and
  // logged its first line again by then.
  RunFor(3.0f, kStep);
  EXPECT_THAT(SpawnLines(), ElementsAre(kLines[0])) << "the routine ended";
}

// ---- the shipped example ---------------------------------------------------------------

std::string ReadFile(const std::filesystem::path& p) {
  // Binary mode keeps line endings as they are, since the comparison is exact. A file that cannot
  // be opened reads as an empty string.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ShippedPools : public testing_support::RuntimeTest {
 protected:
  ShippedPools() { platform::ContentLibrary::Of(runtime_).SetRoot(SHEARBALL_CONTENT_DIR); }
  platform::ContentLibrary& Library() { return platform::ContentLibrary::Of(runtime_); }
};

TEST_F(ShippedPools, TheCoinPoolIsRegisteredAsCoinUI) {
  auto pool = Library().Asset<Pool>("data/pools/coin_ui.json");
  ASSERT_TRUE(pool->templateObject.IsValid());
  EXPECT_TRUE(pool->nameAsTag);
  EXPECT_EQ(pool->templateObject->GetName(), "CoinUI") << "a coin goes back under its own name";
  EXPECT_FALSE(pool->autoReturn) << "the flight returns its coins itself";
}

TEST_F(ShippedPools, PoolFilesAreWhatTheSaverWrites) {
  for (const char* path : {"data/pools/coin_ui.json", "data/pools/examples/pool_1.json", "data/pools/examples/pool_2.json",
                           "data/pools/examples/pool_3.json", "data/pools/examples/cubes.json"}) {
    SCOPED_TRACE(path);
    auto asset = Library().Asset(path);
    // Compares whole texts, so a hand edit that merely changes the layout of a pool file fails
    // here.
    EXPECT_EQ(platform::SaveDataAsset(Library(), *asset), ReadFile(Library().Resolve(path)));
  }
  // The templates are built in code and the files are generated from them, so a change to one
  // without the other is caught.
  for (const auto& [path, root] : ObjectPooling::MakeSpawnerTemplates()) {
    SCOPED_TRACE(path);
    EXPECT_EQ(platform::SaveTemplate(Library(), *root), ReadFile(Library().Resolve(path))) << "run make-levels.sh";
  }
}

TEST_F(ShippedPools, TheExampleSceneRunsFromTheBuildList) {
  platform::RegisterBuildList(runtime_);
  runtime_.LoadSceneNow(ObjectPooling::kSpawnerExampleScene);
  // Checked once before running, to tell loading errors from errors during play.
  EXPECT_EQ(log_.CountLevel(platform::log::Level::Error), 0) << testing::PrintToString(log_.Texts());
  // Covers two full rounds, which end at 2.5 s and 5 s, hence the two group lines expected below.
  RunFor(5.1f, 0.02f);
  EXPECT_EQ(log_.Count("Spawned three random objects from group cubes!"), 2);
  EXPECT_EQ(log_.CountLevel(platform::log::Level::Error), 0) << testing::PrintToString(log_.Texts());
  // The pools take their objects back after two seconds: a second round reuses them.
  EXPECT_GT(ObjectPooler::Instance().IdleCount("1") + ObjectPooler::Instance().IdleCount("3"), 0u);
  auto* counts = runtime_.ActiveScene()->Find("Canvas/Counts/Text")->GetComponent<platform::ui::Text>();
  // Matches the label without its number, because how many objects pool "1" holds depends on the
  // random draws.
  EXPECT_THAT(counts->text, testing::HasSubstr("pool \"1\": "));
}

}  // namespace
}  // namespace pooling_test
