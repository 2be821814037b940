// The shop of the game's levels as a player meets it: the SHOP button on the start screen,
// a purchase made with the shop script that is still there after a restart, and the
// script's refusals of bad lines and of steps that cannot be done.

#include "app/headless.h"
#include "app/shop_script.h"

#include "core/observer.h"
#include "economy/item_looks.h"
#include "platform/graphics/renderer.h"
#include "level_flow/start_on_click.h"
#include "platform/serialization/build_list.h"
#include "platform/serialization/content_library.h"
#include "platform/ui/rect_transform.h"
#include "shop_ui/shop_viewer.h"
#include "shop_ui/universal_shop_tab.h"
#include "support/runtime_fixture.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using Templates::ItemSystems::ShopSystem::UI::ShopViewer;

// A temporary folder of its own, removed afterwards.
class TempFolder {
 public:
  // mkdtemp creates the folder and fills in its unique name, so tests running at the same time do
  // not share one. path_ is set only once that has succeeded.
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "shearball-shop-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
  }
  // Runs also when a failed ASSERT leaves the test early, so scripts and saves written below the
  // folder go with it.
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }
  // The stream is a temporary, closed at the end of its statement, so the text is on disk before
  // the path is returned. Writing the same name again replaces the old text.
  fs::path Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name) << text;
    return path_ / name;
  }

 private:
  fs::path path_;
};

// ---- the script's lines ----------------------------------------------------------------

TEST(ShopScriptLines, AreReadIntoSteps) {
  // Eight lines give seven steps: the comment line makes none. The others cover an upper-case
  // verb, extra blanks, a trailing comment and a Windows line ending, none of which may reach the
  // verb or its arguments.
  const auto script = shearball::ShopScript::Parse(
      "# a visit\n"
      "OPEN\n"
      "  tab   Blades   # the first tab\n"
      "select BladeGold\r\n"
      "wait 1.5\n"
      "expect coins 500\n"
      "expect price BladeEmerald 2\n"
      "expect not-owned Blade_2-x\n",
      "visit.txt");
  const auto& steps = script.Steps();
  // Fatal, because the lines below index up to steps[6].
  ASSERT_EQ(steps.size(), 7u);
  EXPECT_EQ(steps[0].verb, "open");
  EXPECT_EQ(steps[0].line, 2);
  EXPECT_EQ(steps[1].args, std::vector<std::string>{"Blades"});
  EXPECT_EQ(steps[2].args, std::vector<std::string>{"BladeGold"});
  EXPECT_DOUBLE_EQ(steps[3].seconds, 1.5);
  EXPECT_EQ(steps[4].amount, 500);
  EXPECT_EQ(steps[5].amount, 2);
  EXPECT_EQ(steps[6].args[1], "Blade_2-x");
}

TEST(ShopScriptLines, ABadLineIsRefusedNamingTheLineAndWhatIsWrong) {
  const struct {
    std::string line;
    std::string message;
  } cases[] = {
      {"buy it", "visit.txt:2: 'buy' takes nothing after it"},
      {"purchase", "visit.txt:2: unknown step 'purchase' (steps: buy, close, equip, expect, open, play, screenshot, "
                   "select, show, tab, wait, watch)"},
      {"select", "visit.txt:2: 'select' takes one item name (e.g. 'select BladeGold')"},
      {"select Blade Gold", "visit.txt:2: 'select' takes one item name"},
      {"select ../etc", "visit.txt:2: '../etc' is not an item name (1 to 64 letters, digits, '_' or '-')"},
      {"tab " + std::string(65, 'a'), "is not a tab name (1 to 64"},
      {"wait -1", "visit.txt:2: '-1' is not a number of seconds from 0 to 600"},
      {"wait 601", "'601' is not a number of seconds from 0 to 600"},
      {"wait 2s", "'2s' is not a number of seconds"},
      {"wait nan", "'nan' is not a number of seconds"},
      {"expect coins lots", "visit.txt:2: 'lots' is not an amount (a whole number, 0 to 2147483647)"},
      {"expect coins 2147483648", "'2147483648' is not an amount"},
      {"expect coins -5", "'-5' is not an amount"},
      {"expect rich", "visit.txt:2: 'expect rich': unknown check"},
      {"expect owned", "visit.txt:2: 'expect' takes 'owned ITEM' after it"},
      {"expect price BladeGold", "'expect' takes 'price ITEM N' after it"},
      {"open " + std::string(200, ' '), "visit.txt:2: the line is longer than 200 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      // The good steps around the bad line show that the message names the line at fault and not
      // simply the first or the last.
      shearball::ShopScript::Parse("open\n" + c.line + "\nclose\n", "visit.txt");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

TEST(ShopScriptLines, AScriptIsBoundedInSteps) {
  std::string text;
  for (size_t i = 0; i < shearball::ShopScript::kMaxSteps; ++i) text += "wait 0\n";
  // Exactly the limit is still accepted; the text grows past it only below.
  EXPECT_EQ(shearball::ShopScript::Parse(text, "long.txt").Steps().size(), shearball::ShopScript::kMaxSteps);
  text += "# comments and blank lines do not count\n\nwait 0\n";
  try {
    shearball::ShopScript::Parse(text, "long.txt");
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("long.txt:1003: the script holds more than 1000 steps"));
  }
}

// ---- the game's shop, played headless ---------------------------------------------------

shearball::Options ShopRun(const fs::path& data, const fs::path& script) {
  // The options shared by the headless visits. The seed is fixed so that runs repeat, and the data
  // folder carries the save: two runs given the same one act as a restart, a new one as a first
  // start.
  shearball::Options o;
  o.headless = true;
  o.seed = 4;
  o.content = SHEARBALL_CONTENT_DIR;
  o.dataDir = data;
  o.shopScript = script;
  // Every video loads and plays: the script is about the shop, not the network's luck.
  o.ads.config.fillRate = 1.0f;
  o.ads.config.showFailRate = 0.0f;
  return o;
}

TEST(ShopScriptGame, ABladeBoughtWithCoinsAndEquippedIsStillThereAfterARestart) {
  TempFolder folder;
  const fs::path data = folder.Path() / "save";
  // The wallet starts at 100 coins and each video pays 200, so two videos give 100 + 200 + 200 =
  // 500. The purchase then takes it to 0. The shop is closed before the match, since 'play' is
  // refused while it is open.
  const fs::path buy = folder.Write("buy.txt",
                                    "open\n"
                                    "watch\n"
                                    "watch\n"
                                    "select BladeGold\n"
                                    "expect coins 500\n"  // exactly its price
                                    "buy\n"
                                    "expect coins 0\n"
                                    "equip\n"
                                    "close\n"
                                    "play\n");
  std::ostringstream first;
  ASSERT_EQ(shearball::RunHeadless(ShopRun(data, buy), first), 0) << first.str();
  EXPECT_THAT(first.str(), HasSubstr("the video paid 200 coins: 300 now"));
  EXPECT_THAT(first.str(), HasSubstr("bought BladeGold for 500 coins: 0 coins left"));
  EXPECT_THAT(first.str(), HasSubstr("BladeGold is equipped"));
  // Either result will do: the test needs the match to be played to its end, not won.
  EXPECT_THAT(first.str(), testing::ContainsRegex("the match is (won|lost): You [0-9]+"));

  // The second run buys nothing and shares the first one's data folder, so what it finds can only
  // come from the save. The checks come before 'open' because 'expect' also works with the shop
  // closed.
  const fs::path check = folder.Write("check.txt",
                                      "expect owned BladeGold\n"
                                      "expect equipped BladeGold\n"
                                      "expect not-equipped BladeSteel\n"
                                      "open\n"
                                      "select BladeGold\n");
  std::ostringstream second;
  ASSERT_EQ(shearball::RunHeadless(ShopRun(data, check), second), 0) << second.str();
  EXPECT_THAT(second.str(), HasSubstr("select BladeGold           equipped"));
}

TEST(ShopScriptGame, TheVisitOfTheDocsPlays) {
  TempFolder folder;
  std::ostringstream out;
  // The script is found beside the content folder, so the documented example fails here as soon as
  // the shop's items, prices or steps no longer match it.
  const fs::path script = fs::path(SHEARBALL_CONTENT_DIR).parent_path() / "docs" / "shop-visit.txt";
  ASSERT_EQ(shearball::RunHeadless(ShopRun(folder.Path() / "save", script), out), 0) << out.str();
  EXPECT_THAT(out.str(), HasSubstr("BladeGold is equipped"));
}

TEST(ShopScriptGame, AStepThatCannotBeDoneStopsTheRunNamingItsLine) {
  TempFolder folder;
  // The steps before the failing one must succeed, since the run stops at the first that cannot be
  // done and the message names its line. The expected amounts rest on a new save: 100 coins, with
  // BladeGold at 500 still for sale.
  const struct {
    std::string script;
    std::string message;
  } cases[] = {
      {"open\nselect BladeGold\nbuy\n", "shop.txt:3: buy: BladeGold costs 500 coins and you have 100: the buy button is dimmed"},
      {"select BladeGold\n", "shop.txt:1: select: the shop is closed: 'open' it first"},
      {"open\nselect ColorMint\n", "shop.txt:2: select: ColorMint is on the tab Colors: add 'tab Colors' before this line"},
      {"open\ntab Hats\n", "shop.txt:2: tab: the shop has no tab 'Hats' (tabs: Blades, Colors)"},
      {"open\nselect BladeSteel\nbuy\n", "shop.txt:3: buy: BladeSteel is yours already"},
      {"open\nselect BladeFrost\nbuy\n", "shop.txt:3: buy: BladeFrost is locked"},
      {"open\nbuy\n", "shop.txt:2: buy: no item of the tab Blades is chosen"},
      {"open\nopen\n", "shop.txt:2: open: the shop is open already"},
      {"open\nplay\n", "shop.txt:2: play: the shop is open over the level: 'close' it first"},
      {"expect coins 7\n", "shop.txt:1: expect: the wallet holds 100 coins, not 7"},
      {"expect owned BladeGold\n", "shop.txt:1: expect: BladeGold is not owned: it is for sale, 500 coins"},
      {"play\nopen\n", "shop.txt:2: open: the shop is gone"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const fs::path data = folder.Path() / "fresh";
    // Every case starts from an empty save. The folder is shared by the loop, so without this a
    // case would begin with whatever the one before it had stored.
    fs::remove_all(data);
    std::ostringstream out;
    // A step that cannot be done is reported in the output and by exit code 1, not by an
    // exception.
    EXPECT_EQ(shearball::RunHeadless(ShopRun(data, folder.Write("shop.txt", c.script)), out), 1);
    EXPECT_THAT(out.str(), HasSubstr(c.message)) << out.str();
  }
}

TEST(ShopScriptGame, AVisitIsOneRunNotManyJobs) {
  TempFolder folder;
  shearball::Options o = ShopRun(folder.Path() / "save", folder.Write("shop.txt", "open\n"));
  o.jobs = 2;
  std::ostringstream out;
  // Options that contradict each other throw, unlike a failing step. The inner handler checks the
  // text and rethrows, because EXPECT_THROW must still see the exception to check its type.
  EXPECT_THROW(
      {
        try {
          shearball::RunHeadless(o, out);
        } catch (const std::invalid_argument& e) {
          EXPECT_THAT(e.what(), HasSubstr("--shop-script plays one visit on one level: leave out --jobs"));
          throw;
        }
      },
      std::invalid_argument);
}

TEST(ShopScriptGame, VideosLowerAVideoPriceOneAtATime) {
  TempFolder folder;
  std::ostringstream out;
  // Each 'buy' watches one video. The price goes from 3 to 2, which 'expect price' confirms, then
  // to 1, and the third video hands over the item.
  const fs::path script = folder.Write("videos.txt",
                                       "open\n"
                                       "select BladeEmerald\n"
                                       "buy\n"
                                       "expect price BladeEmerald 2\n"
                                       "buy\n"
                                       "buy\n"
                                       "expect owned BladeEmerald\n");
  ASSERT_EQ(shearball::RunHeadless(ShopRun(folder.Path() / "save", script), out), 0) << out.str();
  EXPECT_THAT(out.str(), HasSubstr("watched a video: 2 videos to go"));
  EXPECT_THAT(out.str(), HasSubstr("watched a video: 1 video to go"));
  EXPECT_THAT(out.str(), HasSubstr("watched a video: BladeEmerald is yours"));
}

// ---- the SHOP button and the tap that starts the match ---------------------------------

class ShopOnTheStartScreen : public testing_support::RuntimeTest {
 protected:
  // Runs before each test body, so that the tests can load a level by its name.
  ShopOnTheStartScreen() {
    platform::ContentLibrary::Of(runtime_).SetRoot(SHEARBALL_CONTENT_DIR);
    platform::RegisterBuildList(runtime_);
  }
  // Presses and releases at the centre of the object's rectangle, then runs two frames so that the
  // game handles the tap before the caller checks anything. The object must have a RectTransform.
  void TapOn(platform::SceneObject& o) {
    const platform::Vector2 at = o.GetComponent<platform::ui::RectTransform>()->ScreenRect().Center();
    runtime_.Input().PushPointerDown(at);
    runtime_.Input().PushPointerUp(at);
    Frames(2);
  }
  // The first start prompt that is active and enabled, or null while none shows. Tests call it
  // afresh after each tap instead of keeping a pointer, so they see the prompt's present state.
  Templates::LevelManagement::StartOnClick* Prompt() {
    for (auto* p : runtime_.FindAllActive<Templates::LevelManagement::StartOnClick>())
      if (p->IsActiveAndEnabled()) return p;
    return nullptr;
  }
};

TEST_F(ShopOnTheStartScreen, TheShopButtonOpensTheShopAndDoesNotStartTheMatch) {
  runtime_.LoadSceneNow("Level_01_Tutorial");
  RunFor(3.0f);  // the camera flight ends and the prompt shows
  ASSERT_NE(Prompt(), nullptr);
  ShopViewer& viewer = *runtime_.FindAllActive<ShopViewer>().at(0);
  auto& hub = Templates::Observer::Instance();
  // The shop button and the prompt are on screen together here, so one tap could reach both. It
  // must open the shop and leave the match unstarted.
  TapOn(viewer.open->GetSceneObject());
  EXPECT_TRUE(viewer.IsOpen());
  EXPECT_FALSE(hub.IsGameLaunched()) << "the tap belonged to the shop";
  ASSERT_NE(Prompt(), nullptr) << "the prompt waits";
  // The tap that closes the shop must not start the match either; that takes a further tap on the
  // prompt itself.
  TapOn(viewer.close->GetSceneObject());
  EXPECT_FALSE(viewer.IsOpen());
  EXPECT_FALSE(hub.IsGameLaunched());
  TapOn(Prompt()->GetSceneObject());
  EXPECT_TRUE(hub.IsGameLaunched());
  EXPECT_FALSE(viewer.GetSceneObject().ActiveInHierarchy()) << "the shop leaves with the start screen";
}

TEST_F(ShopOnTheStartScreen, ABladeEquippedInTheShopIsTheOneThePlayerPlaysWith) {
  // Set before the level loads, so that the shop starts with exactly the price of BladeGold and
  // its buy button can be used.
  runtime_.GetSettings().SetInt("CoinAmount", 500);
  runtime_.LoadSceneNow("Level_01_Tutorial");
  Frames(2);
  ShopViewer& viewer = *runtime_.FindAllActive<ShopViewer>().at(0);
  TapOn(viewer.open->GetSceneObject());
  platform::SceneObject* gold = nullptr;
  // The name alone could also match an object that is not for sale, so the shop button component
  // is required too.
  runtime_.ActiveScene()->ForEachObject([&](platform::SceneObject& o) {
    if (o.GetName() == "BladeGold" && o.GetComponent<Templates::ItemSystems::ShopSystem::UI::ShopItemButton>()) gold = &o;
  });
  ASSERT_NE(gold, nullptr);
  TapOn(*gold);
  // The first tab holds the blades. The cast is unchecked, so this tab must really be a
  // UniversalShopTab.
  auto& tab = *static_cast<Templates::ItemSystems::ShopSystem::UI::UniversalShopTab*>(viewer.tabs.at(0).Get());
  // The order matters: both buttons act on the item chosen by the tap on gold, and it must be
  // owned before it can be equipped.
  TapOn(tab.GetBuyButton()->GetSceneObject());
  TapOn(tab.EquipButton()->GetSceneObject());
  auto& looks = *runtime_.FindAllActive<Templates::ItemSystems::EquippedItemLooks>().at(0);
  const Templates::ItemSystems::ItemLook* look = looks._looks->Find("BladeGold");
  ASSERT_NE(look, nullptr);
  // Compares with the colour in the looks table rather than a fixed one, so recolouring the blade
  // there does not break the test. Nothing has tapped the prompt, so the match has not begun.
  EXPECT_EQ(looks._blade->MainMaterial().color, look->Color) << "the blade is gold before the match starts";
}

}  // namespace
