// The shop window, built in code.
//
// [SECTION] Building blocks
// [SECTION] Item buttons
// [SECTION] Tab pages
// [SECTION] The window

#include "shop_ui/shop_screen.h"

#include "ads/rewarded_panel.h"
#include "platform/ui/building_blocks.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "shop_ui/buy_button.h"
#include "shop_ui/currency_amount_text.h"
#include "shop_ui/get_money_for_video.h"
#include "shop_ui/universal_shop_tab.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Templates::ItemSystems::ShopSystem::UI {

namespace {

using platform::Color;
using platform::SceneObject;
using platform::Vector2;
using platform::ui::PlaceRect;
namespace ui = platform::ui;

// ---------------------------------------------------------------------------
// [SECTION] Building blocks
// ---------------------------------------------------------------------------

// Colours of the window (canvas units are those of the 1080×1920 reference).
constexpr Color kBackdrop{0.03f, 0.04f, 0.10f, 0.78f};
constexpr Color kPanel{0.15f, 0.17f, 0.29f, 0.98f};
constexpr Color kPage{0.21f, 0.24f, 0.39f, 1.0f};
// Black at 22% opacity, so the grid area shows as a darker shade of the page behind it.
constexpr Color kWell{0.0f, 0.0f, 0.0f, 0.22f};
constexpr Color kCell{0.31f, 0.35f, 0.54f, 1.0f};
constexpr Color kGold = Color::FromBytes(255, 214, 90);
constexpr Color kHighlight = Color::FromBytes(255, 210, 60);

// Carries the scene and the two inputs through the building functions below. It holds references,
// so it must not outlive the arguments of `BuildShopScreen`, where it is a local variable.
struct Builder {
  platform::Scene& scene;
  const EconomySetup& economy;
  const ShopScreenLayout& layout;

  // A rectangle filling its parent but for the given margins.
  static ui::RectTransform& Inset(SceneObject& o, float left, float right, float top, float bottom) {
    // 0 - x, not -x: a negative zero would not survive a save and a load unchanged.
    return PlaceRect(o, {0, 0}, {1, 1}, {0.5f, 0.5f}, {(left - right) / 2, (bottom - top) / 2},
                     {0.0f - (left + right), 0.0f - (top + bottom)});
  }
  SceneObject& Child(SceneObject& parent, const std::string& name) const {
    return ui::CreateChild(scene, parent, name);
  }
  // A label filling `parent`.
  ui::Text& Caption(SceneObject& parent, const std::string& text, float size, Color color = Color::White()) const {
    return ui::AddText(ui::CreateFillingChild(scene, parent, "Label"), text, size, color);
  }
  // The picture beside prices of `currency`; a plain coin-coloured disc without one.
  std::string CurrencyPicture(Templates::CurrencyType currency) const {
    // The first entry for the currency wins, so the order of the list matters if a currency is
    // listed twice.
    for (const CurrencySprite& s : economy.currencySprites)
      if (s.Currency == currency) return s.Sprite.path;
    return "circle";
  }
};

// ---------------------------------------------------------------------------
// [SECTION] Item buttons
// ---------------------------------------------------------------------------

constexpr Vector2 kCellSize{290, 280};
// Distance between the starts of neighbouring cells: 313 - 290 leaves a gap of 23 across, and 300
// - 280 leaves 20 down.
constexpr Vector2 kCellPitch{313, 300};
// On the 1080-wide reference the grid is 950 wide (1080 less 60, 40 and 30 of margins). Three
// columns end at 17 + 2 * 313 + 290 = 933, which leaves the same 17 on the right. A change to the
// column count, the cell size or the side margins needs this sum done again.
constexpr float kGridMargin = 17.0f;

// A strip along the bottom of a cell, over the price: "OWNED", "EQUIPPED", "LOCKED".
SceneObject& Strip(const Builder& b, SceneObject& cell, const char* name, Color color, const char* text, float size,
                   Color textColor = Color::White()) {
  SceneObject& strip = b.Child(cell, name);
  // Spans 8 to 84 units above the cell's bottom edge, with 8 free on each side. The price row
  // spans 11 to 81, so the strip covers its full height.
  PlaceRect(strip, {0, 0}, {1, 0}, {0.5f, 0}, {0, 8}, {-16, 76});
  ui::AddImage(strip, "rounded", color);
  b.Caption(strip, text, size, textColor);
  strip.SetActive(false);
  return strip;
}

ShopItemButton& BuildItemButton(const Builder& b, SceneObject& content, int index) {
  // At least one column, since the count is used as a divisor just below.
  const int columns = std::max(1, b.layout.columns);
  // Cells fill row by row from the top left. With 3 columns, index 4 is column 1 of row 1: x = 17
  // + 313 = 330 and y = -15 - 300 = -315, negative because the cells hang down from the top edge.
  const Vector2 at{kGridMargin + static_cast<float>(index % columns) * kCellPitch.x,
                   -15.0f - static_cast<float>(index / columns) * kCellPitch.y};
  // A provisional name: `ShopItemButton::Initialize` renames the object to the item's name.
  SceneObject& cell = b.Child(content, "Item" + std::to_string(index + 1));
  ui::PlaceAt(cell, {0, 1}, at, kCellSize, {0, 1});
  auto& item = cell.AddComponent<ShopItemButton>();
  item.button = &ui::AddButton(cell, "rounded", kCell);

  SceneObject& picture = b.Child(cell, "Picture");
  ui::PlaceAt(picture, {0.5f, 1}, {0, -14}, {170, 170}, {0.5f, 1});
  // No sprite yet; `ShopItemButton::Initialize` fills it in from the bound item.
  auto& itemImage = ui::AddImage(picture, "", Color::White());
  itemImage.preserveAspect = true;
  item.itemImage = &itemImage;

  // The price row: the currency's picture and the amount beside it.
  SceneObject& price = b.Child(cell, "Price");
  ui::PlaceAt(price, {0.5f, 0}, {0, 46}, {260, 70}, {0.5f, 0.5f});
  SceneObject& currency = b.Child(price, "Currency");
  // The pivot is on the right edge, so the picture spans -84 to -28 around the row's centre. The
  // amount starts at -20, which leaves 8 units between them.
  ui::PlaceAt(currency, {0.5f, 0.5f}, {-28, 0}, {56, 56}, {1, 0.5f});
  auto& currencyImage = ui::AddImage(currency, "", Color::White());
  currencyImage.preserveAspect = true;
  item._currencyImage = &currencyImage;
  SceneObject& amount = b.Child(price, "Amount");
  ui::PlaceAt(amount, {0.5f, 0.5f}, {-20, 0}, {150, 70}, {0, 0.5f});
  item._priceAmountText = &ui::AddText(amount, "", 50, Color::White(), /*bold=*/true, ui::HorizontalAlign::Left);

  // Strips over the price row: owned, equipped above it, locked.
  item.availableImage = &Strip(b, cell, "Owned", Color::FromBytes(60, 170, 90), "OWNED", 40);
  item.equippedImage = &Strip(b, cell, "Equipped", Color::FromBytes(60, 130, 240), "EQUIPPED", 38);
  SceneObject& locked = Strip(b, cell, "Locked", Color{0.10f, 0.10f, 0.14f, 1.0f}, "LOCKED", 38,
                              Color{0.75f, 0.75f, 0.8f, 1.0f});
  item._lockedImage = locked.GetComponent<ui::Image>();
  // A padlock over the picture: a shackle and a body on a shade.
  SceneObject& shade = b.Child(locked, "Lock");
  // Placed to match the item picture. The strip's top is 84 above the cell's bottom, so the shade
  // runs from 96 to 266, the same span as the 170-unit picture that hangs 14 below the top of the
  // 280-unit cell. Moving either one means moving the other.
  ui::PlaceAt(shade, {0.5f, 1}, {0, 12}, {170, 170}, {0.5f, 0});
  ui::AddImage(shade, "rounded", Color{0, 0, 0, 0.55f});
  const Color lockColor{0.82f, 0.82f, 0.88f, 1.0f};
  SceneObject& shackle = b.Child(shade, "Shackle");
  // The ring spans -18 to 66 and the body -68 to 16, so they overlap by 34 units. The body is
  // created after the ring and covers its lower part, which leaves an arch.
  ui::PlaceAt(shackle, {0.5f, 0.5f}, {0, 24}, {84, 84}, {0.5f, 0.5f});
  ui::AddImage(shackle, "ring", lockColor);
  SceneObject& body = b.Child(shade, "Body");
  ui::PlaceAt(body, {0.5f, 0.5f}, {0, -26}, {112, 84}, {0.5f, 0.5f});
  ui::AddImage(body, "rounded", lockColor);

  SceneObject& fresh = b.Child(cell, "New");
  ui::PlaceAt(fresh, {0, 1}, {10, -10}, {100, 52}, {0, 1});
  item.isNewItemImage = &ui::AddImage(fresh, "rounded", Color::FromBytes(235, 60, 80));
  b.Caption(fresh, "NEW", 34);
  fresh.SetActive(false);

  // The highlight: a bright frame around the whole cell.
  SceneObject& selected = b.Child(cell, "Selected");
  // Negative margins make the frame larger than the cell by 6 units on each side: 302 by 292
  // around a cell of 290 by 280. The gaps between cells leave room for this.
  Builder::Inset(selected, -6, -6, -6, -6);
  // Each bar is stretched along one edge by its anchors, where its size of 0 adds nothing, and is
  // 12 units thick across that edge. The pivot lies on the same edge, so the bar grows inward: 6
  // units outside the cell and 6 over it.
  const struct {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, size;
  } bars[] = {{"Top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 12}},
              {"Bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 12}},
              {"Left", {0, 0}, {0, 1}, {0, 0.5f}, {12, 0}},
              {"Right", {1, 0}, {1, 1}, {1, 0.5f}, {12, 0}}};
  for (const auto& bar : bars) {
    SceneObject& o = b.Child(selected, bar.name);
    PlaceRect(o, bar.anchorMin, bar.anchorMax, bar.pivot, {0, 0}, bar.size);
    ui::AddImage(o, "", kHighlight);
  }
  selected.SetActive(false);
  item.selectedImage = &selected;
  return item;
}

// ---------------------------------------------------------------------------
// [SECTION] Tab pages
// ---------------------------------------------------------------------------

BuyButton& BuildBuyButton(const Builder& b, SceneObject& page) {
  SceneObject& o = b.Child(page, "Buy");
  ui::PlaceAt(o, {0, 1}, {370, -140}, {590, 150}, {0, 1});
  auto& buy = o.AddComponent<BuyButton>();
  buy._button = &ui::AddButton(o, "rounded", Color::FromBytes(70, 190, 100));
  buy.buttonGroup = &o.AddComponent<ui::CanvasGroup>();

  // The button holds two alternative faces of the same size, this one with a price and "OneVideo"
  // below. This one starts switched on and the other off.
  SceneObject& block = b.Child(o, "BuyFor");
  Builder::Inset(block, 0, 0, 0, 0);
  SceneObject& word = b.Child(block, "Label");
  PlaceRect(word, {0, 0}, {0.4f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  ui::AddText(word, "BUY", 60);
  SceneObject& currency = b.Child(block, "Currency");
  ui::PlaceAt(currency, {0.4f, 0.5f}, {0, 0}, {90, 90}, {0, 0.5f});
  auto& currencyImage = ui::AddImage(currency, "", Color::White());
  currencyImage.preserveAspect = true;
  buy._currencyImage = &currencyImage;
  SceneObject& price = b.Child(block, "Price");
  // Starts 105 units right of the 40% mark, 15 past the 90-unit currency picture. The width is cut
  // by the same 105, so the right edge stays on the button's edge; changing one number without the
  // other would shift that edge.
  PlaceRect(price, {0.4f, 0}, {1, 1}, {0, 0.5f}, {105, 0}, {-105, 0});
  buy._priceAmountText = &ui::AddText(price, "", 66, Color::White(), /*bold=*/true, ui::HorizontalAlign::Left);
  buy._buyForBlock = &block;

  SceneObject& oneVideo = b.Child(o, "OneVideo");
  Builder::Inset(oneVideo, 0, 0, 0, 0);
  SceneObject& icon = b.Child(oneVideo, "Video");
  ui::PlaceAt(icon, {0, 0.5f}, {40, 0}, {100, 100}, {0, 0.5f});
  ui::AddImage(icon, b.CurrencyPicture(Templates::CurrencyType::Video), Color::White()).preserveAspect = true;
  SceneObject& watch = b.Child(oneVideo, "Label");
  // The left margin of 140 is where the video picture ends: it starts at 40 and is 100 wide.
  Builder::Inset(watch, 140, 20, 0, 0);
  ui::AddText(watch, "Watch a video", 54);
  oneVideo.SetActive(false);
  buy._oneVideoBlock = &oneVideo;

  o.SetActive(false);
  return buy;
}

// Builds the page of one group and links it to its tab button. `group` is dereferenced at once, so
// the caller must have checked that it is set. The link back from the tab button to the page is
// left to the caller, since the page does not exist until this returns.
ExampleShopTab& BuildTabPage(const Builder& b, SceneObject& pages, const platform::AssetRef<ShopItemsGroup>& group,
                             TabButton& tabButton) {
  SceneObject& page = b.Child(pages, "Tab" + group->Name);
  auto& rect = Builder::Inset(page, 0, 0, 0, 0);
  ui::AddImage(page, "", kPage, /*catchesPointer=*/true);  // covers the pages behind
  auto& tab = page.AddComponent<ExampleShopTab>();
  tab.openTabButton = &tabButton;
  tab.rectTransform = &rect;
  tab._shopItemsGroup = group;
  tab._isItemsEquipable = true;
  tab._equipOnSelect = b.layout.equipOnSelect;

  // The chosen item: its picture, its name, and the control for it.
  SceneObject& frame = b.Child(page, "ItemFrame");
  ui::PlaceAt(frame, {0, 1}, {25, -25}, {320, 320}, {0, 1});
  ui::AddImage(frame, "rounded", Color{0.10f, 0.11f, 0.20f, 1.0f});
  SceneObject& view = b.Child(frame, "ItemView");
  Builder::Inset(view, 24, 24, 24, 24);
  auto& viewImage = ui::AddImage(view, "", Color::White());
  viewImage.preserveAspect = true;
  // The image has no sprite yet, and images without one serve as plain colour blocks elsewhere in
  // this window, so it stays hidden rather than show a white square in the frame.
  view.SetActive(false);
  tab._itemView = &viewImage;
  SceneObject& name = b.Child(page, "ItemName");
  ui::PlaceAt(name, {0, 1}, {370, -30}, {590, 90}, {0, 1});
  tab._itemNameText = &ui::AddText(name, "Pick an item", 56, Color::White(), /*bold=*/true, ui::HorizontalAlign::Left);
  tab._buyButton = &BuildBuyButton(b, page);
  SceneObject& equip = b.Child(page, "Equip");
  // The same rectangle as the buy button. Both start hidden, so either can take the place beside
  // the item's picture; keep the two placements equal.
  ui::PlaceAt(equip, {0, 1}, {370, -140}, {590, 150}, {0, 1});
  tab._equipButton = &ui::AddButton(equip, "rounded", Color::FromBytes(70, 140, 255));
  b.Caption(equip, "EQUIP", 64);
  equip.SetActive(false);
  SceneObject& allOwned = b.Child(page, "AllOwned");
  ui::PlaceAt(allOwned, {0, 1}, {370, -300}, {590, 70}, {0, 1});
  ui::AddText(allOwned, b.layout.allOwnedText, 44, Color::FromBytes(120, 230, 140), /*bold=*/true,
              ui::HorizontalAlign::Left);
  allOwned.SetActive(false);
  tab._allOwnedNotice = &allOwned;

  // The items: a grid that scrolls when the group has more rows than the well shows.
  SceneObject& grid = b.Child(page, "Grid");
  // The top margin of 380 clears the item frame, which ends 345 below the page's top, and the
  // all-owned notice, which ends at 370. `Inset` turns these margins into a size change of (-30,
  // -395) and an offset of (0, -182.5).
  Builder::Inset(grid, 15, 15, 380, 15);
  ui::AddImage(grid, "", kWell, /*catchesPointer=*/true);
  auto& scroll = grid.AddComponent<ui::ScrollRect>();
  SceneObject& content = b.Child(grid, "Content");
  // As wide as the grid and held by its top edge, so a change of height extends it downward and
  // the cells, anchored to its top left corner, keep their places.
  PlaceRect(content, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30});
  scroll.content = content.GetComponent<ui::RectTransform>();
  // A negative spare count is taken as 0. A group of 5 items with 2 spares gets 7 buttons.
  const int count = static_cast<int>(group->Items.size()) + std::max(0, b.layout.spareItemButtons);
  // The buttons are listed in the order they stand in the grid, row by row from the top left.
  for (int i = 0; i < count; ++i) tab.itemButtons.emplace_back(&BuildItemButton(b, content, i));
  return tab;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] The window
// ---------------------------------------------------------------------------

ShopViewer& BuildShopScreen(platform::Scene& scene, platform::SceneObject& canvas, const EconomySetup& economy,
                            const ShopScreenLayout& layout) {
  const Builder b{scene, economy, layout};
  SceneObject& root = b.Child(canvas, "Shop");
  Builder::Inset(root, 0, 0, 0, 0);
  auto& viewer = root.AddComponent<ShopViewer>();
  // Added to the root, which holds both the start screen's button and the window.
  if (layout.hideOnGameStart) root.AddComponent<HideOnGameStart>();

  // The button of the start screen, under the coin counter.
  SceneObject& open = b.Child(root, "OpenShop");
  ui::PlaceAt(open, {1, 1}, {-30, -300}, {200, 200}, {1, 1});
  viewer.open = &ui::AddButton(open, "rounded", Color::FromBytes(255, 160, 50));
  SceneObject& icon = b.Child(open, "Icon");
  ui::PlaceAt(icon, {0.5f, 0.5f}, {0, 22}, {130, 130}, {0.5f, 0.5f});
  ui::AddImage(icon, layout.openButtonIcon, Color::White()).preserveAspect = true;
  SceneObject& word = b.Child(open, "Label");
  PlaceRect(word, {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 56});
  ui::AddText(word, "SHOP", 44);
  SceneObject& marker = b.Child(open, "NewItems");
  // The marker's centre is 8 units inside the button's top right corner and its radius is 32, so
  // it sticks out 24 units past both edges.
  ui::PlaceAt(marker, {1, 1}, {-8, -8}, {64, 64}, {0.5f, 0.5f});
  ui::AddImage(marker, "circle", Color::FromBytes(235, 50, 70));
  b.Caption(marker, "!", 48);
  viewer.newItemIndicator = &marker;

  // The window: a backdrop that keeps taps from the level, and the panel.
  SceneObject& window = b.Child(root, "Window");
  Builder::Inset(window, 0, 0, 0, 0);
  // The container is the window and not the root, so hiding it leaves the "SHOP" button in place.
  viewer.container = &window;
  SceneObject& backdrop = b.Child(window, "Backdrop");
  Builder::Inset(backdrop, 0, 0, 0, 0);
  ui::AddImage(backdrop, "", kBackdrop, /*catchesPointer=*/true);
  SceneObject& panel = b.Child(window, "Panel");
  Builder::Inset(panel, 30, 30, 280, 60);  // under the coin counter
  ui::AddImage(panel, "", kPanel, /*catchesPointer=*/true);

  SceneObject& title = b.Child(panel, "Title");
  ui::PlaceAt(title, {0, 1}, {40, -28}, {400, 110}, {0, 1});
  ui::AddText(title, "SHOP", 84, kGold, /*bold=*/true, ui::HorizontalAlign::Left);
  SceneObject& gems = b.Child(panel, "Gems");
  // The right edge is 170 from the panel's edge. The close button takes up the first 145, which
  // leaves a gap of 25.
  ui::PlaceAt(gems, {1, 1}, {-170, -35}, {250, 100}, {1, 1});
  ui::AddImage(gems, "rounded", Color{0, 0, 0, 0.35f});
  SceneObject& gem = b.Child(gems, "Gem");
  ui::PlaceAt(gem, {0, 0.5f}, {50, 0}, {70, 70}, {0.5f, 0.5f});
  ui::AddImage(gem, b.CurrencyPicture(Templates::CurrencyType::Gem), Color::White()).preserveAspect = true;
  SceneObject& gemAmount = b.Child(gems, "Amount");
  // Shifted by 50 and narrowed by 120, the amount spans 110 to 240 of the 250-unit box, clear of
  // the gem picture, which spans 15 to 85.
  PlaceRect(gemAmount, {0, 0}, {1, 1}, {0.5f, 0.5f}, {50, 0}, {-120, 0});
  auto& gemCount = gems.AddComponent<CurrencyAmountText>();
  gemCount.currency = Templates::CurrencyType::Gem;
  gemCount.text = &ui::AddText(gemAmount, "0", 52);
  SceneObject& close = b.Child(panel, "Close");
  ui::PlaceAt(close, {1, 1}, {-25, -25}, {120, 120}, {1, 1});
  viewer.close = &ui::AddButton(close, "rounded", Color::FromBytes(230, 80, 80));
  b.Caption(close, "X", 64);

  // A tab button and a page per group; the first page in front.
  SceneObject& pages = b.Child(panel, "Pages");
  // The margins keep the pages clear of their neighbours by 25 units: the tab buttons end 275
  // below the panel's top, and the coins-for-video button ends 175 above its bottom.
  Builder::Inset(pages, 20, 20, 300, 200);
  ShopTab* first = nullptr;
  for (size_t i = 0; i < economy.shopGroups.size(); ++i) {
    const auto& group = economy.shopGroups[i];
    // Checked before the group's name is read here and in `BuildTabPage`.
    if (!group) throw std::invalid_argument(economy.ContentPath() + ": a shop group is missing");
    SceneObject& tabObject = b.Child(panel, "TabButton" + group->Name);
    // Tab buttons are 320 wide and start 340 apart, so the second begins at 370, 20 units after
    // the first ends.
    ui::PlaceAt(tabObject, {0, 1}, {30 + 340 * static_cast<float>(i), -165}, {320, 110}, {0, 1});
    auto& tabButton = tabObject.AddComponent<TabButton>();
    tabButton.button = &ui::AddButton(tabObject, "rounded", Color{0.27f, 0.31f, 0.50f, 1.0f});
    // Created before the caption, so the group's name is drawn over the coloured plate and stays
    // readable when the tab is selected.
    SceneObject& selected = b.Child(tabObject, "Selected");
    Builder::Inset(selected, 0, 0, 0, 0);
    ui::AddImage(selected, "rounded", Color::FromBytes(255, 150, 50));
    // Only the first tab starts lit, to agree with the page that is brought to the front after the
    // loop.
    selected.SetActive(i == 0);
    tabButton.selectedImage = &selected;
    b.Caption(tabObject, group->Name, 54);
    ExampleShopTab& tab = BuildTabPage(b, pages, group, tabButton);
    // Completes the pair: `BuildTabPage` has already given the page its tab button.
    tabButton.tabToOpen = &tab;
    viewer.tabs.emplace_back(&tab);
    if (!first) first = &tab;
  }
  // The pages share one rectangle and later siblings cover earlier ones, so without this the last
  // group's page would be in front while the first tab is lit. With no groups there is nothing to
  // raise.
  if (first) first->GetTransform().SetAsLastSibling();

  // Coins for a video, under the pages; the coins fly from its coin to the counter.
  SceneObject& coins = b.Child(panel, "CoinsForVideo");
  ui::PlaceAt(coins, {0.5f, 0}, {0, 45}, {700, 130}, {0.5f, 0});
  auto& money = coins.AddComponent<GetMoneyForVideo>();
  // The same layout value feeds the payment and the label below, so a setting of 200 pays 200 and
  // reads "FREE +200".
  money._moneyAmount = layout.coinsPerVideo;
  money.button = &ui::AddButton(coins, "rounded", Color::FromBytes(150, 90, 230));
  auto& group = coins.AddComponent<ui::CanvasGroup>();
  auto& waiter = coins.AddComponent<Ads::RewardedVideoWaiter>();
  waiter.waitVisual = Ads::WaitVisual::FadeWhileWait;
  // The waiter gets the canvas group of the button's own object, not one on a single picture
  // inside it.
  waiter.fadeWhileWait = &group;
  SceneObject& video = b.Child(coins, "Video");
  ui::PlaceAt(video, {0, 0.5f}, {36, 0}, {90, 90}, {0, 0.5f});
  ui::AddImage(video, b.CurrencyPicture(Templates::CurrencyType::Video), Color::White()).preserveAspect = true;
  SceneObject& offer = b.Child(coins, "Label");
  // The margins of 140 clear the video picture, which ends 126 from the left, and the coin, which
  // starts 120 from the right.
  Builder::Inset(offer, 140, 140, 0, 0);
  ui::AddText(offer, "FREE +" + std::to_string(layout.coinsPerVideo), 56);
  SceneObject& coin = b.Child(coins, "Coin");
  ui::PlaceAt(coin, {1, 0.5f}, {-36, 0}, {84, 84}, {1, 0.5f});
  ui::AddImage(coin, b.CurrencyPicture(Templates::CurrencyType::Coin), Color::White()).preserveAspect = true;
  // The flight starts at the coin picture and not at the middle of the button. Without this
  // reference the coins would still be paid, but none would fly.
  money.coinsMoveFrom = &coin;

  // Only the window is switched off; the page order and the lit tab set above are kept for when it
  // is shown.
  window.SetActive(false);
  return viewer;
}

}  // namespace Templates::ItemSystems::ShopSystem::UI
