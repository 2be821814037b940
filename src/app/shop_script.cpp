// The shop script: parsing, and a player's visit to the shop played headless.
//
// [SECTION] Parsing
// [SECTION] The visit: frames, taps, waits
// [SECTION] What the shop shows
// [SECTION] Steps

#include "app/shop_script.h"

#include "ads/ads_manager.h"
#include "core/observer.h"
#include "economy/inventory.h"
#include "economy/player_wallet.h"
#include "economy/shop.h"
#include "gameplay/match/game_manager.h"
#include "gameplay/match/match_builder.h"
#include "level_flow/start_on_click.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/ui_system.h"
#include "shop_ui/get_money_for_video.h"
#include "shop_ui/shop_viewer.h"
#include "shop_ui/universal_shop_tab.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace shearball {

// ---------------------------------------------------------------------------
// [SECTION] Parsing
// ---------------------------------------------------------------------------

namespace {

// 1,048,576 bytes. Load enforces it, and a file of exactly this size is still accepted; Parse,
// given a text directly, checks only line lengths and the number of steps.
constexpr size_t kMaxFileBytes = 1 << 20;

// Verbs and the checks their arguments take.
enum class Args { None, Name, Seconds, File, Expect };
// The table that decides which verbs parse and how their arguments are checked. A new verb needs a
// row here and a branch in ShopVisit::Do; with the row alone the script parses and then stops at
// that step as unknown. The map is sorted, so VerbList names the verbs in alphabetical order.
const std::map<std::string, Args>& Verbs() {
  static const std::map<std::string, Args> verbs{
      {"open", Args::None},   {"close", Args::None},      {"tab", Args::Name},     {"select", Args::Name},
      {"buy", Args::None},    {"equip", Args::None},      {"watch", Args::None},   {"wait", Args::Seconds},
      {"show", Args::None},   {"play", Args::None},       {"expect", Args::Expect}, {"screenshot", Args::File}};
  return verbs;
}

// `expect` kinds: those about an amount, and those about an item.
const std::vector<std::string>& AmountChecks() {
  static const std::vector<std::string> kinds{"coins", "gems"};
  return kinds;
}
// Each kind here needs its own arm in the conditional of DoExpect. The last arm there takes
// whatever is left, now just "new", so a kind added only to this list would be tested as "new".
const std::vector<std::string>& ItemChecks() {
  static const std::vector<std::string> kinds{"owned", "equipped", "for-sale", "locked", "new", "not-owned", "not-equipped"};
  return kinds;
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The separator goes in front of a word once `out` holds text, so there is none at either end: "a"
// and "b" give "a, b", and an empty list gives an empty string.
std::string Join(const std::vector<std::string>& words, const char* separator = ", ") {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : separator) + w;
  return out;
}

std::string VerbList() {
  std::vector<std::string> names;
  for (const auto& [name, args] : Verbs()) names.push_back(name);
  return Join(names);
}

}  // namespace

// Reads at most one byte past the limit, then leaves the checking of the text to Parse, with the
// path as the source name in its messages.
ShopScript ShopScript::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("cannot read the shop script '{}'", path.string()));
  // The extra byte tells a full file from one that is too large: exactly 1,048,576 bytes leave it
  // unused, while a longer file fills it and is refused below without reading the rest.
  std::string text(kMaxFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer puts the stream in a failed state, which is expected here;
  // `gcount` still gives the number of bytes read.
  text.resize(static_cast<size_t>(in.gcount()));
  if (text.size() > kMaxFileBytes)
    throw std::runtime_error(fmt::format("{}: the shop script is larger than {} bytes", path.string(), kMaxFileBytes));
  return Parse(text, path.string());
}

// Checks all that can be known without a running shop: verbs, argument counts, the form of names,
// and number ranges. The first bad line throws, so a caller never gets half a script. Whether a
// tab or an item exists is found out only during the visit.
ShopScript ShopScript::Parse(const std::string& text, const std::string& source) {
  ShopScript script;
  script.source_ = source;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Counts blank and comment lines too, so that the number in a message is the one an editor
    // shows.
    ++number;
    // Builds the exception without throwing it, hence `throw fail(...)` at the places of use.
    auto fail = [&](const std::string& what) { return std::runtime_error(fmt::format("{}:{}: {}", source, number, what)); };
    // getline leaves the carriage return of a Windows line ending on the line, as the file is read
    // in binary.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Measured before the comment is cut off, so a long comment counts towards the limit as well.
    if (line.size() > kMaxLineLength) throw fail(fmt::format("the line is longer than {} characters", kMaxLineLength));
    // A '#' starts a comment anywhere, even inside a word: "tab Blades#front" is read as "tab
    // Blades". No argument can therefore contain one.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    // Comes after the skip of empty lines, so only real steps use up the limit.
    if (script.steps_.size() >= kMaxSteps) throw fail(fmt::format("the script holds more than {} steps", kMaxSteps));

    Step step;
    step.line = number;
    step.verb = w[0];
    // Only the verb is case-blind. Arguments keep their spelling, so "EXPECT coins 5" parses and
    // "expect Coins 5" does not. The unsigned char parameter matters, since tolower is undefined
    // for negative values other than EOF.
    std::transform(step.verb.begin(), step.verb.end(), step.verb.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto verb = Verbs().find(step.verb);
    if (verb == Verbs().end()) throw fail(fmt::format("unknown step '{}' (steps: {})", w[0], VerbList()));
    step.args.assign(w.begin() + 1, w.end());
    const auto count = [&](size_t n, const char* usage) {
      if (step.args.size() != n) throw fail(fmt::format("'{}' takes {}", step.verb, usage));
    };
    // A test of form only, for tabs and items alike. As lines are split at white space and there
    // is no quoting, a name with a space would already have arrived as two arguments.
    const auto name = [&](const std::string& s, const char* what) {
      const bool ok = !s.empty() && s.size() <= kMaxNameLength && std::all_of(s.begin(), s.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
      });
      if (!ok)
        throw fail(fmt::format("'{}' is not {} (1 to {} letters, digits, '_' or '-')", s, what, kMaxNameLength));
    };
    // Ten digits at most keep stoll from overflowing: 9999999999 fits in 64 bits and is then
    // refused by the range test, while 2147483647 passes. A sign is not a digit, so "-5" leaves v
    // at -1 and is refused too.
    const auto amount = [&](const std::string& s) {
      const bool digits = !s.empty() && s.size() <= 10 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
      const int64_t v = digits ? std::stoll(s) : -1;
      if (v < 0 || v > std::numeric_limits<int32_t>::max())
        throw fail(fmt::format("'{}' is not an amount (a whole number, 0 to {})", s, std::numeric_limits<int32_t>::max()));
      return v;
    };
    switch (verb->second) {
      case Args::None:
        count(0, "nothing after it");
        break;
      case Args::Name:
        count(1, step.verb == "tab" ? "one tab name (a shop group, e.g. 'tab Blades')" : "one item name (e.g. 'select BladeGold')");
        name(step.args[0], step.verb == "tab" ? "a tab name" : "an item name");
        break;
      case Args::File:
        count(1, "one file name");
        break;
      case Args::Seconds: {
        count(1, "a number of seconds (e.g. 'wait 1.5')");
        size_t used = 0;
        double v = -1;
        // stod reports text that is no number and a value out of range with two exceptions that
        // both derive from logic_error. Setting `used` to 0 makes the length test below fail for
        // either.
        try {
          v = std::stod(step.args[0], &used);
        } catch (const std::logic_error&) {
          used = 0;
        }
        // The length test refuses trailing text: for "1.5s" stod uses 3 of the 4 characters. The
        // range is written as a negated "inside" test so that "nan", which stod accepts and which
        // compares false with everything, is refused as well.
        if (used != step.args[0].size() || !(v >= 0.0 && v <= kMaxWaitSeconds))
          throw fail(fmt::format("'{}' is not a number of seconds from 0 to {}", step.args[0], kMaxWaitSeconds));
        step.seconds = v;
        break;
      }
      case Args::Expect: {
        const std::string usage = fmt::format("'coins N', 'gems N', 'price ITEM N', or one of {} and an ITEM", Join(ItemChecks()));
        if (step.args.empty()) throw fail("'expect' takes " + usage);
        // Compared as written, so the kind must be in lower case.
        const std::string& kind = step.args[0];
        if (Contains(AmountChecks(), kind)) {
          count(2, ("'" + kind + " N' after it").c_str());
          step.amount = amount(step.args[1]);
        } else if (kind == "price") {
          // The item comes before the amount, which keeps it in args[1] as for the owned, locked
          // and similar checks; DoExpect reads the name from there for all of them.
          count(3, "'price ITEM N' after it");
          name(step.args[1], "an item name");
          step.amount = amount(step.args[2]);
        } else if (Contains(ItemChecks(), kind)) {
          count(2, ("'" + kind + " ITEM' after it").c_str());
          name(step.args[1], "an item name");
        } else {
          throw fail(fmt::format("'expect {}': unknown check; expect takes {}", kind, usage));
        }
        break;
      }
    }
    script.steps_.push_back(std::move(step));
  }
  return script;
}

// ---------------------------------------------------------------------------
// [SECTION] The visit: frames, taps, waits
// ---------------------------------------------------------------------------

namespace {

namespace shop = Templates::ItemSystems::ShopSystem;
namespace inv = Templates::ItemSystems::InventorySystem;
using shop::UI::ShopItemButton;
using shop::UI::ShopViewer;
using shop::UI::UniversalShopTab;
using platform::Vector2;

// The length of each simulated frame. Waits are turned into a number of these frames, so the
// limits below measure game time, not the time the program takes.
constexpr float kFrame = 1.0f / 60.0f;
constexpr double kLevelSeconds = 30.0;   // for the level's start screen to come up
constexpr double kReadySeconds = 15.0;   // for a video to be ready, a button to light up
constexpr double kVideoSeconds = 300.0;  // for a video's outcome
constexpr double kMatchSeconds = 900.0;  // for a match's result

// A step that cannot be done as written.
class StepFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string Plural(int64_t n, const char* one, const char* many) { return fmt::format("{} {}", n, n == 1 ? one : many); }

// The final return covers a currency value outside the three cases and gives the bare number.
std::string PriceText(Templates::CurrencyType currency, int64_t price) {
  switch (currency) {
    case Templates::CurrencyType::Coin:
      return Plural(price, "coin", "coins");
    case Templates::CurrencyType::Gem:
      return Plural(price, "gem", "gems");
    case Templates::CurrencyType::Video:
      return Plural(price, "video", "videos");
  }
  return std::to_string(price);
}

// Video would come out as "coins"; DoBuy uses this only after its branch for video prices has
// returned.
const char* BalanceName(Templates::CurrencyType currency) {
  return currency == Templates::CurrencyType::Gem ? "gems" : "coins";
}

// The chosen item's controls.
bool BuyButtonShown(UniversalShopTab& tab) {
  auto* buy = tab.GetBuyButton();
  return buy && buy->GetSceneObject().ActiveInHierarchy();
}
bool EquipButtonShown(UniversalShopTab& tab) {
  auto* equip = tab.EquipButton();
  return equip && equip->GetSceneObject().ActiveInHierarchy();
}

// Plays one script against a running game. Run waits for a shop and passes the steps to Do one by
// one. A step acts through pointer events at screen positions, as a player would, then checks the
// shop, the inventory or the wallet for the effect. It either prints its line with Say or throws
// StepFailed, which ends the visit. The setup, script and stream are held by reference and must
// outlive the object.
class ShopVisit {
 public:
  ShopVisit(GameSetup& setup, const ShopScript& script, std::ostream& out)
      : setup_(setup), runtime_(setup.GetRuntime()), script_(script), out_(out) {}

  int Run();

 private:
  // Moves the wall clock first and then the runtime, by the same step, so that the two stay
  // together. All game time in a visit passes through here.
  void Tick() {
    setup_.AdvanceWall(kFrame);
    runtime_.Tick(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Tick();
  }
  // Frames until `done` holds (true) or `seconds` of game time have passed (false).
  bool WaitUntil(const std::function<bool()>& done, double seconds) {
    // `done` is asked before the first frame and again after the last: 2 seconds make 120 frames
    // and up to 121 checks. With 0 seconds it is asked once and no frame runs.
    const int frames = static_cast<int>(std::ceil(seconds / kFrame));
    for (int i = 0; i <= frames; ++i) {
      if (done()) return true;
      if (i < frames) Tick();
    }
    return false;
  }
  // Queues press and release at the same point before a frame runs, so there is no movement
  // between them. It does not check that anything was hit; Press does that beforehand.
  void Tap(Vector2 at) {
    runtime_.Input().PushPointerDown(at);
    runtime_.Input().PushPointerUp(at);
    Frames(2);  // the click, and a frame for what it set off
  }
  // The position is read at the time of the call, so it goes stale once frames have run. An object
  // without a RectTransform gives the point (0, 0).
  static Vector2 CentreOf(platform::SceneObject& o) {
    auto* rect = o.GetComponent<platform::ui::RectTransform>();
    return rect ? rect->ScreenRect().Center() : Vector2(0.0f);
  }
  platform::ui::UiSystem& Ui() { return runtime_.Service<platform::ui::UiSystem>(); }
  // What covers the button's centre, or empty when a tap there reaches it.
  std::string Cover(platform::ui::Button& button) {
    // Asks the UI itself what a tap at this point would reach, so a popup or a panel in front of
    // the button is noticed although the button is active.
    const auto hit = Ui().HitTest(CentreOf(button.GetSceneObject()));
    if (hit.control == &button) return {};
    return hit.object ? "'" + hit.object->GetName().Str() + "'" : "nothing (it lies off the screen)";
  }
  // Presses `button` as a player would: it must show; a dimmed or covered one is waited
  // for up to `patience` seconds.
  void Press(platform::ui::Button* button, const std::string& what, double patience = 2.0) {
    // A button that is not shown fails at once, with no waiting: `patience` is only for one that
    // is shown but dimmed or covered. Callers that expect a longer delay pass kReadySeconds.
    if (!button || !button->GetSceneObject().ActiveInHierarchy()) throw StepFailed("the " + what + " is not shown");
    const bool reachable = WaitUntil([&] { return button->IsInteractable() && Cover(*button).empty(); }, patience);
    if (!reachable) {
      // Dimmed is looked at first, so a button that is both dimmed and covered is reported as
      // dimmed.
      if (!button->IsInteractable()) throw StepFailed("the " + what + " is dimmed and does not take taps");
      throw StepFailed("the " + what + " is covered by " + Cover(*button));
    }
    // The centre is worked out again after the wait, as the button may have moved meanwhile. What
    // the tap achieved is for the caller to check.
    Tap(CentreOf(button->GetSceneObject()));
  }

  // Searched anew on each call and not kept, because frames run between steps and the shop can go
  // away with the start screen. Null when no viewer is active and enabled.
  ShopViewer* Viewer() {
    for (ShopViewer* v : runtime_.FindAllActive<ShopViewer>())
      if (v->IsActiveAndEnabled()) return v;
    return nullptr;
  }
  ShopViewer& ShopOnScreen() {
    ShopViewer* v = Viewer();
    if (!v) throw StepFailed("the shop is gone: it belongs to the start screen, before the match");
    return *v;
  }
  // The entry check of the steps that work inside the shop: they get a viewer that is both on
  // screen and open, or a message saying what is wrong.
  ShopViewer& OpenShop() {
    ShopViewer& v = ShopOnScreen();
    if (!v.IsOpen()) throw StepFailed("the shop is closed: 'open' it first");
    return v;
  }
  std::vector<UniversalShopTab*> Tabs(ShopViewer& v) {
    // The cast leaves out empty references as well as tabs of another type.
    std::vector<UniversalShopTab*> tabs;
    for (const auto& ref : v.tabs)
      if (auto* t = dynamic_cast<UniversalShopTab*>(ref.Get())) tabs.push_back(t);
    return tabs;
  }
  // The front tab is the one with the highest sibling index, that is, the last among its siblings:
  // with indices 0, 2 and 1 the second tab is in front. `place` starts at -1 so that a single tab
  // at index 0 is found too.
  UniversalShopTab& FrontTab(ShopViewer& v) {
    UniversalShopTab* front = nullptr;
    int place = -1;
    for (UniversalShopTab* t : Tabs(v))
      if (t->GetTransform().SiblingIndex() > place) {
        place = t->GetTransform().SiblingIndex();
        front = t;
      }
    if (!front) throw StepFailed("the shop has no tabs");
    return *front;
  }
  shop::ShopItem& ShopItem(const std::string& name) {
    // Turns the shop's own error into a step failure that quotes the name as the script wrote it.
    // Callers with a name from a script call this before InventoryItem, which has no such
    // translation.
    try {
      return shop::Shop::Instance().GetItem(CanonicalItem(name));
    } catch (const Templates::ItemSystems::ItemNotFoundError&) {
      throw StepFailed(fmt::format("the shop sells no item '{}'", name));
    }
  }
  inv::InventoryItem& InventoryItem(const std::string& name) { return inv::Inventory::Instance().GetItem(CanonicalItem(name)); }
  // The item's name as the data spells it (scripts may write it in any case).
  std::string CanonicalItem(const std::string& name) {
    // Goes through the buttons of all tabs, as they carry the item names in the data's spelling.
    // Without a viewer, or without a match, the name is passed on as written.
    if (ShopViewer* v = Viewer())
      for (UniversalShopTab* t : Tabs(*v))
        for (const auto& b : t->itemButtons)
          if (b && b->IsInitialized() && Lower(b->ItemName()) == Lower(name)) return b->ItemName();
    return name;
  }
  // Uses the same comparison as CanonicalItem. `tabOut` is written only when a button is found, so
  // it means nothing after a null result.
  ShopItemButton* ButtonOf(ShopViewer& v, const std::string& name, UniversalShopTab** tabOut) {
    for (UniversalShopTab* t : Tabs(v))
      for (const auto& b : t->itemButtons)
        if (b && b->IsInitialized() && Lower(b->ItemName()) == Lower(name)) {
          *tabOut = t;
          return b.Get();
        }
    return nullptr;
  }
  // The choice is asked of the tab passed in, so which item `buy` and `equip` act on follows from
  // the tab in front.
  ShopItemButton& ChosenItem(UniversalShopTab& tab) {
    ShopItemButton* b = tab.LastClickedButton();
    if (!b) throw StepFailed("no item of the tab " + tab.GroupName() + " is chosen: 'select' one first");
    return *b;
  }

  // Drags the item's grid, as a finger would, until the item lies wholly in view.
  void ScrollIntoView(ShopItemButton& item) {
    // Walks up from the item's parent to the nearest ScrollRect. An item outside any scroll area
    // needs no scrolling.
    platform::ui::ScrollRect* scroll = nullptr;
    for (platform::Transform* t = item.GetTransform().Parent(); t && !scroll; t = t->Parent())
      scroll = t->Owner().GetComponent<platform::ui::ScrollRect>();
    if (!scroll) return;
    auto* rect = item.GetSceneObject().GetComponent<platform::ui::RectTransform>();
    // Measures again before each drag, since one drag covers at most 70% of the view and the
    // content may not follow the finger exactly. After 20 drags it gives up without an error, and
    // the Press that follows reports an item still out of reach.
    for (int attempt = 0; attempt < 20; ++attempt) {
      const platform::ui::Rect view = scroll->ViewportScreenRect();
      const platform::ui::Rect shown = rect->ScreenRect();
      float dy = 0.0f;  // how far the finger moves up
      // Screen y grows upwards. With a view from 100 to 500, an item from 40 to 140 gives dy = 60,
      // and one from 480 to 580 gives dy = -80 through the next line. For an item taller than the
      // view the top edge wins, because that line overrides this one.
      if (shown.min.y < view.min.y) dy = view.min.y - shown.min.y;
      if (shown.max.y + dy > view.max.y) dy = view.max.y - shown.max.y;
      // Less than a pixel counts as in view; otherwise rounding could keep the loop dragging.
      if (std::abs(dy) < 1.0f) return;
      const float reach = view.Height() * 0.7f;
      dy = std::clamp(dy, -reach, reach);
      // Starts 15% inside the edge that the finger moves away from. With the 70% limit the drag
      // ends at most 15% short of the other edge, so it stays inside the view: for a view from 100
      // to 500, an upward drag runs from 160 to 440 at most.
      const Vector2 from{view.Center().x, dy > 0 ? view.min.y + view.Height() * 0.15f : view.max.y - view.Height() * 0.15f};
      runtime_.Input().PushPointerDown(from);
      Tick();
      constexpr int kSteps = 8;
      // One move per frame, in eight equal parts, so the game sees a finger travelling and not a
      // jump. The last part lands exactly on `from` plus dy, where the release follows.
      for (int i = 1; i <= kSteps; ++i) {
        runtime_.Input().PushPointerMove(from + Vector2(0.0f, dy * static_cast<float>(i) / kSteps));
        Tick();
      }
      runtime_.Input().PushPointerUp(from + Vector2(0.0f, dy));
      Tick();
    }
  }

  // ---------------------------------------------------------------------------
  // [SECTION] What the shop shows
  // ---------------------------------------------------------------------------

  std::string StateOf(const std::string& name) {
    const shop::ShopItem& item = ShopItem(name);
    const inv::InventoryItem& owned = InventoryItem(name);
    std::string state;
    // Possession is tested before the shop's side, so an item that is owned reads as "owned"
    // whatever the shop says about it. "new" is added independently of the rest, giving for
    // example "for sale, 500 coins, new".
    if (owned.IsEquipped() && owned.IsUnlockedToUse()) {
      state = "equipped";
    } else if (owned.IsUnlockedToUse()) {
      state = "owned";
    } else if (item.IsUnlockedToShop()) {
      state = "for sale, " + PriceText(item.CurrencyType(), item.PriceAmount());
    } else {
      state = "locked";
    }
    if (item.IsFreshInShop()) state += ", new";
    return state;
  }
  std::string Balances() {
    auto& wallet = Templates::PlayerWallet::Instance();
    return fmt::format("{}, {}", Plural(wallet.GetCurrencyCurrentValue("Coin"), "coin", "coins"),
                       Plural(wallet.GetCurrencyCurrentValue("Gem"), "gem", "gems"));
  }
  void PrintShop() {
    // Lists items from the shop's groups and not from the tab buttons, so it does not need a
    // viewer on screen when the script has ended.
    out_ << "The shop holds " << Balances() << ".\n";
    for (const auto& group : LevelGroups()) {
      std::vector<std::string> items;
      for (const auto& data : group->Items)
        if (data && data->InventoryData) items.push_back(data->InventoryData->Name + " " + StateOf(data->InventoryData->Name));
      out_ << "  " << group->Name << ": " << Join(items, "; ") << "\n";
    }
  }
  // The groups the level's shop sells.
  std::vector<const shop::ShopItemsGroup*> LevelGroups() {
    std::vector<const shop::ShopItemsGroup*> groups;
    for (const auto& ref : shop::Shop::Instance()._itemsGroups)
      if (ref) groups.push_back(ref.Get());
    return groups;
  }

  // ---------------------------------------------------------------------------
  // [SECTION] Steps
  // ---------------------------------------------------------------------------

  void Say(const ShopScript::Step& step, const std::string& text) {
    // Repeats the step as parsed, after its line number in the script. The label is padded to 26
    // characters; a longer one is not cut and pushes the text to the right.
    std::string label = step.verb;
    for (const auto& a : step.args) label += " " + a;
    out_ << fmt::format("{:>4}  {:<26} {}\n", step.line, label, text);
  }

  void Do(const ShopScript::Step& s);
  void DoOpen(const ShopScript::Step& s);
  void DoClose(const ShopScript::Step& s);
  void DoTab(const ShopScript::Step& s);
  void DoSelect(const ShopScript::Step& s);
  void DoBuy(const ShopScript::Step& s);
  void DoEquip(const ShopScript::Step& s);
  void DoWatch(const ShopScript::Step& s);
  void DoExpect(const ShopScript::Step& s);
  void DoShow(const ShopScript::Step& s);
  void DoPlay(const ShopScript::Step& s);

  // A rewarded video through the ads manager: ready first, then its outcome.
  Templates::Ads::AdsManager& Ads() {
    // Tested before Instance is used. DoWatch also calls this function for the test alone.
    if (!Templates::Ads::AdsManager::Exists())
      throw StepFailed("no ads manager runs, so no video can be watched: start from the preloader (leave out --scene)");
    return Templates::Ads::AdsManager::Instance();
  }
  // Comes before the tap when an item is bought with a video, so that the lack of a video is
  // reported as such and not as a purchase that failed.
  void WaitForVideoReady() {
    auto& ads = Ads();
    if (!WaitUntil([&] { return ads.IsRewardedReady(); }, kReadySeconds))
      throw StepFailed(fmt::format("no video was ready after {:.0f} s (the ads network had none to show)", kReadySeconds));
  }
  void WaitForVideoOutcome() {
    auto& ads = Ads();
    // Only says that no show is pending any more, not that the video paid: callers compare the
    // price, the item or the wallet with what it was before. It has to follow the tap that starts
    // the show, or it returns at once.
    if (!WaitUntil([&] { return !ads.IsRewardedShowPending(); }, kVideoSeconds))
      throw StepFailed(fmt::format("the video had no outcome after {:.0f} s (with --ads dummy no video ever plays)", kVideoSeconds));
    // Two more frames for what the outcome sets off, before the caller looks at the result.
    Frames(2);
  }

  GameSetup& setup_;
  platform::Runtime& runtime_;
  const ShopScript& script_;
  std::ostream& out_;
};

// Returns 0 when every step was done and 1 when no shop came up or a step failed. The closing list
// of the shop is printed only after a full run.
int ShopVisit::Run() {
  // The level may still be loading when the visit begins, so up to 30 seconds of frames run until
  // a shop viewer is active.
  if (!WaitUntil([&] { return Viewer() != nullptr; }, kLevelSeconds)) {
    // No scene may be active at this point, hence the null test.
    const platform::Scene* scene = runtime_.ActiveScene();
    out_ << fmt::format("{}: no level with a shop came up in {:.0f} s (scene '{}'; see the log for why)\n", script_.Source(),
                        kLevelSeconds, scene ? scene->GetName() : "(none)");
    return 1;
  }
  out_ << fmt::format("Shop script {} on {}: {}\n", script_.Source(), runtime_.ActiveScene()->GetName(), Balances());
  for (const ShopScript::Step& step : script_.Steps()) {
    // Catches every std::exception and not just StepFailed, so an error thrown by the game during
    // a step is also reported with its script line. Later steps build on earlier ones, so the
    // first failure ends the visit.
    try {
      Do(step);
    } catch (const std::exception& e) {
      out_ << fmt::format("{}:{}: {}: {}\n", script_.Source(), step.line, step.verb, e.what());
      out_ << fmt::format("The shop script stopped at line {}.\n", step.line);
      return 1;
    }
  }
  PrintShop();
  return 0;
}

// Parse has already refused unknown verbs, so the throw at the end is reached only when the verb
// table has a row without a branch here.
void ShopVisit::Do(const ShopScript::Step& s) {
  if (s.verb == "open") return DoOpen(s);
  if (s.verb == "close") return DoClose(s);
  if (s.verb == "tab") return DoTab(s);
  if (s.verb == "select") return DoSelect(s);
  if (s.verb == "buy") return DoBuy(s);
  if (s.verb == "equip") return DoEquip(s);
  if (s.verb == "watch") return DoWatch(s);
  if (s.verb == "expect") return DoExpect(s);
  if (s.verb == "show") return DoShow(s);
  if (s.verb == "play") return DoPlay(s);
  if (s.verb == "wait") {
    // Rounds to whole frames: 1.5 seconds run 90 frames, and a wait shorter than half a frame runs
    // none.
    Frames(static_cast<int>(std::lround(s.seconds / kFrame)));
    return Say(s, fmt::format("{:g} s later", s.seconds));
  }
  // Counts as done, so a script that takes pictures still plays to its end here.
  if (s.verb == "screenshot") return Say(s, "skipped: screenshots need the window");
  throw StepFailed("unknown step");
}

void ShopVisit::DoOpen(const ShopScript::Step& s) {
  ShopViewer& v = ShopOnScreen();
  if (v.IsOpen()) throw StepFailed("the shop is open already");
  // Waits longer than the default 2 seconds, because the button can be covered or dimmed while the
  // start screen is still coming up.
  Press(v.open.Get(), "SHOP button", kReadySeconds);
  if (!v.IsOpen()) throw StepFailed("the tap on the SHOP button did not open the shop");
  Say(s, "the shop is open on the tab " + FrontTab(v).GroupName());
}

void ShopVisit::DoClose(const ShopScript::Step& s) {
  ShopViewer& v = OpenShop();
  Press(v.close.Get(), "close button");
  if (v.IsOpen()) throw StepFailed("the tap on the close button did not close the shop");
  Say(s, "the shop is closed");
}

void ShopVisit::DoTab(const ShopScript::Step& s) {
  ShopViewer& v = OpenShop();
  std::vector<std::string> names;
  for (UniversalShopTab* t : Tabs(v)) {
    // Collected along the way for the error at the end: that line is reached only when no tab
    // matched, and by then the list is complete.
    names.push_back(t->GroupName());
    if (Lower(t->GroupName()) != Lower(s.args[0])) continue;
    // A tab without an opening button passes null, which Press reports as not shown.
    Press(t->OpenTabButton() ? t->OpenTabButton()->button.Get() : nullptr, "button of the tab " + t->GroupName());
    // Looks at the result and not at a change, so the step also succeeds for a tab that was in
    // front before the tap.
    if (&FrontTab(v) != t) throw StepFailed("the tap did not bring the tab " + t->GroupName() + " to the front");
    int owned = 0, items = 0;
    for (const auto& b : t->itemButtons)
      if (b && b->IsInitialized()) {
        ++items;
        owned += InventoryItem(b->ItemName()).IsUnlockedToUse() ? 1 : 0;
      }
    return Say(s, fmt::format("the tab {}: {}, {} owned", t->GroupName(), Plural(items, "item", "items"), owned));
  }
  throw StepFailed(fmt::format("the shop has no tab '{}' (tabs: {})", s.args[0], Join(names)));
}

void ShopVisit::DoSelect(const ShopScript::Step& s) {
  ShopViewer& v = OpenShop();
  UniversalShopTab* tab = nullptr;
  ShopItemButton* item = ButtonOf(v, s.args[0], &tab);
  if (!item) {
    std::vector<std::string> known;
    for (UniversalShopTab* t : Tabs(v))
      for (const auto& b : t->itemButtons)
        if (b && b->IsInitialized()) known.push_back(b->ItemName());
    throw StepFailed(fmt::format("the shop has no item '{}' (items: {})", s.args[0], Join(known)));
  }
  // The step does not switch tabs by itself: a player could not tap an item on a tab behind, so
  // the script has to say it.
  if (tab != &FrontTab(v))
    throw StepFailed(fmt::format("{} is on the tab {}: add 'tab {}' before this line", item->ItemName(), tab->GroupName(),
                                 tab->GroupName()));
  // Must come before Press, which taps the centre of the button and would find it covered or off
  // the screen while it is scrolled away.
  ScrollIntoView(*item);
  Press(item->button.Get(), "button of " + item->ItemName());
  if (tab->LastClickedButton() != item) throw StepFailed("the tap did not choose " + item->ItemName());
  std::string offer;
  // Should both buttons show, the text names the equip button, as the second test overwrites the
  // first.
  if (BuyButtonShown(*tab)) offer = "; the buy button shows";
  if (EquipButtonShown(*tab)) offer = "; the equip button shows";
  Say(s, StateOf(item->ItemName()) + offer);
}

void ShopVisit::DoBuy(const ShopScript::Step& s) {
  UniversalShopTab& tab = FrontTab(OpenShop());
  ShopItemButton& chosen = ChosenItem(tab);
  // A copy, since the name is still needed after the taps and frames of the purchase.
  const std::string name = chosen.ItemName();
  shop::ShopItem& item = ShopItem(name);
  // Gives the most telling reason first: owned already, then not on sale yet, and only then the
  // bare fact that the button is missing.
  if (!BuyButtonShown(tab)) {
    if (InventoryItem(name).IsUnlockedToUse()) throw StepFailed(name + " is yours already ('equip' it, or 'select' another item)");
    if (!item.IsUnlockedToShop()) throw StepFailed(name + " is locked: it is not on sale yet");
    throw StepFailed("the buy button is not shown");
  }
  platform::ui::Button* button = tab.GetBuyButton()->_button.Get();
  // Read before the tap, because the price of a video item is compared with its value afterwards.
  // For an item that costs 3 videos, one that pays leaves 2, which is below 3 and prints "2 videos
  // to go".
  const int32_t price = item.PriceAmount();
  if (item.CurrencyType() == Templates::CurrencyType::Video) {
    WaitForVideoReady();
    Press(button, "buy button");
    WaitForVideoOutcome();
    if (InventoryItem(name).IsUnlockedToUse()) return Say(s, "watched a video: " + name + " is yours");
    if (item.PriceAmount() < price)
      return Say(s, fmt::format("watched a video: {} to go", PriceText(Templates::CurrencyType::Video, item.PriceAmount())));
    // A video that pays nothing is reported but does not fail the step. A script that depends on
    // the item can follow up with `expect owned`.
    return Say(s, fmt::format("the video did not pay out: {} still costs {}", name, PriceText(item.CurrencyType(), price)));
  }
  // The wallet's key for the balance. Video prices have returned above, so only coins and gems are
  // meant here.
  const char* balance = item.CurrencyType() == Templates::CurrencyType::Gem ? "Gem" : "Coin";
  auto& wallet = Templates::PlayerWallet::Instance();
  const int32_t held = wallet.GetCurrencyCurrentValue(balance);
  // Looked at before Press, which would wait 2 seconds and then say only that the button is
  // dimmed; here the message can give the price and the balance. A null button goes on to Press
  // and is reported there.
  if (button && !button->IsInteractable())
    throw StepFailed(fmt::format("{} costs {} and you have {}: the buy button is dimmed", name,
                                 PriceText(item.CurrencyType(), price), held));
  Press(button, "buy button");
  // The inventory decides whether the purchase worked, not the change of the balance.
  if (!InventoryItem(name).IsUnlockedToUse()) throw StepFailed("the purchase of " + name + " did not go through");
  Say(s, fmt::format("bought {} for {}: {} {} left", name, PriceText(item.CurrencyType(), price),
                     wallet.GetCurrencyCurrentValue(balance), BalanceName(item.CurrencyType())));
}

void ShopVisit::DoEquip(const ShopScript::Step& s) {
  UniversalShopTab& tab = FrontTab(OpenShop());
  const std::string name = ChosenItem(tab).ItemName();
  // As in DoBuy, a missing button is explained from the inventory: not owned, or equipped already.
  if (!EquipButtonShown(tab)) {
    const inv::InventoryItem& owned = InventoryItem(name);
    if (!owned.IsUnlockedToUse()) throw StepFailed(name + " is not yours: 'buy' it first");
    if (owned.IsEquipped()) throw StepFailed(name + " is equipped already");
    throw StepFailed("the equip button is not shown");
  }
  Press(tab.EquipButton(), "equip button");
  if (!InventoryItem(name).IsEquipped()) throw StepFailed("the tap did not equip " + name);
  Say(s, name + " is equipped");
}

void ShopVisit::DoWatch(const ShopScript::Step& s) {
  ShopViewer& v = OpenShop();
  auto* money = v.GetSceneObject().GetComponentInChildren<shop::UI::GetMoneyForVideo>();
  if (!money) throw StepFailed("the shop has no coins-for-video button");
  // Called for its check alone: without an ads manager the step fails here, before the wait of up
  // to 15 seconds for the button.
  Ads();
  auto& wallet = Templates::PlayerWallet::Instance();
  const int32_t before = wallet.GetCurrencyCurrentValue("Coin");
  // The button lights up once a video is ready.
  Press(money->button.Get(), "coins-for-video button", kReadySeconds);
  WaitForVideoOutcome();
  const int32_t after = wallet.GetCurrencyCurrentValue("Coin");
  // The wallet is the evidence for a payout. When it has not grown the step still counts as done,
  // so a script that needs the coins must check them with `expect coins`.
  if (after > before) return Say(s, fmt::format("the video paid {}: {} now", Plural(after - before, "coin", "coins"), after));
  Say(s, "the video did not pay out");
}

// Reads the wallet, shop and inventory without running a frame or needing the shop open, so it can
// stand anywhere in a script. A check that does not hold throws and so ends the visit.
void ShopVisit::DoExpect(const ShopScript::Step& s) {
  const std::string& kind = s.args[0];
  auto& wallet = Templates::PlayerWallet::Instance();
  if (kind == "coins" || kind == "gems") {
    const int32_t held = wallet.GetCurrencyCurrentValue(kind == "coins" ? "Coin" : "Gem");
    if (held != s.amount) throw StepFailed(fmt::format("the wallet holds {} {}, not {}", held, kind, s.amount));
    return Say(s, fmt::format("{} {}", held, kind));
  }
  const std::string& name = s.args[1];
  // Looked up before the inventory item, so that an unknown name fails with the message that the
  // shop sells no such item.
  const shop::ShopItem& item = ShopItem(name);
  const inv::InventoryItem& owned = InventoryItem(name);
  if (kind == "price") {
    if (item.PriceAmount() != s.amount)
      throw StepFailed(fmt::format("{} costs {}, not {}", name, PriceText(item.CurrencyType(), item.PriceAmount()), s.amount));
    return Say(s, fmt::format("{} costs {}", name, PriceText(item.CurrencyType(), item.PriceAmount())));
  }
  // The checks are independent and not exclusive states as in StateOf: "locked" asks the shop
  // alone, while "for-sale" also requires that the item is not owned. The last arm stands for
  // "new".
  const bool holds = kind == "owned"          ? owned.IsUnlockedToUse()
                     : kind == "not-owned"    ? !owned.IsUnlockedToUse()
                     : kind == "equipped"     ? owned.IsEquipped()
                     : kind == "not-equipped" ? !owned.IsEquipped()
                     : kind == "for-sale"     ? item.IsUnlockedToShop() && !owned.IsUnlockedToUse()
                     : kind == "locked"       ? !item.IsUnlockedToShop()
                                              : item.IsFreshInShop();
  if (!holds) throw StepFailed(fmt::format("{} is not {}: it is {}", name, kind, StateOf(name)));
  Say(s, fmt::format("{} is {}", name, kind));
}

// Lists the front tab only and marks the chosen item with "> ". Buttons that are not initialised
// are left out.
void ShopVisit::DoShow(const ShopScript::Step& s) {
  UniversalShopTab& tab = FrontTab(OpenShop());
  Say(s, fmt::format("the tab {} ({})", tab.GroupName(), Balances()));
  for (const auto& b : tab.itemButtons) {
    if (!b || !b->IsInitialized()) continue;
    const bool chosen = tab.LastClickedButton() == b.Get();
    out_ << fmt::format("{:>8}{}{}: {}\n", "", chosen ? "> " : "  ", b->ItemName(), StateOf(b->ItemName()));
  }
}

void ShopVisit::DoPlay(const ShopScript::Step& s) {
  // A missing viewer is no obstacle here; only an open shop is, since it lies over the prompt to
  // be tapped.
  if (ShopViewer* v = Viewer(); v && v->IsOpen()) throw StepFailed("the shop is open over the level: 'close' it first");
  if (!Templates::Observer::Exists() || !GameCore::GameManager::Exists()) throw StepFailed("the scene holds no match");
  auto& hub = Templates::Observer::Instance();
  if (hub.IsGameLaunched()) throw StepFailed("the match is running already");
  Templates::LevelManagement::StartOnClick* prompt = nullptr;
  // Waits until an enabled prompt exists and keeps it in `prompt` for the tap below. If several
  // are active, the last one found is used.
  const bool shown = WaitUntil(
      [&] {
        for (auto* p : runtime_.FindAllActive<Templates::LevelManagement::StartOnClick>())
          if (p->IsActiveAndEnabled()) prompt = p;
        return prompt != nullptr;
      },
      kLevelSeconds);
  if (!shown) throw StepFailed("the tap-to-start prompt did not show");
  std::string result;
  hub.OnWinLevel += platform::Delegate<>::Bind(&hub, [&result] { result = "won"; });
  hub.OnLoseLevel += platform::Delegate<>::Bind(&hub, [&result] { result = "lost"; });
  // Attached before the tap, so that the autopilot is in place when the match starts.
  GameCore::AttachAutopilot(*runtime_.ActiveScene(), 6);
  Tap(CentreOf(prompt->GetSceneObject()));
  // A result that is already there also counts as started, because a match could begin and end
  // within the frames that Tap runs.
  if (!hub.IsGameLaunched() && result.empty()) throw StepFailed("the tap on the prompt did not start the match");
  if (!WaitUntil([&] { return !result.empty(); }, kMatchSeconds)) throw StepFailed("the match had no result");
  auto roster = GameCore::GameManager::Instance().GetPlayersDatas();
  // Highest score first. The sort is stable, so players with equal scores keep their order in the
  // roster and the same run prints the same line.
  std::stable_sort(roster.begin(), roster.end(), [](auto& a, auto& b) { return a.GetScore() > b.GetScore(); });
  std::vector<std::string> scores;
  for (const auto& p : roster) scores.push_back(fmt::format("{} {}", p.Name(), p.GetScore()));
  Say(s, "the match is " + result + ": " + Join(scores));
}

}  // namespace

// The visit lives for this one call only. The result is meant as the exit code: 0 after a full
// run, 1 otherwise.
int RunShopScript(GameSetup& setup, const ShopScript& script, std::ostream& out) {
  return ShopVisit(setup, script, out).Run();
}

}  // namespace shearball
