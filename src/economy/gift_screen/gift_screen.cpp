/*
 * Builds the object tree of the gift screen from the outside in, a full-size backdrop, a card on
 * it and the parts inside the card, and stores pointers to the parts in the panel component that
 * drives them. The panel reaches the parts through those pointers, so a new part has to be linked
 * as well as created. The gift's picture and the click handler of the Continue button are not set
 * here; the panel adds them in `OnStart`.
 */
#include "economy/gift_screen/gift_screen.h"

#include "ads/rewarded_panel.h"
#include "platform/ui/building_blocks.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

#include <string>

namespace Templates::ItemSystems::GiftSystem::UI {

namespace {

using platform::Color;
using platform::SceneObject;
using platform::Vector2;
namespace ui = platform::ui;
using platform::ui::PlaceRect;

// `position` is measured from the parent's centre. The label is a child that fills the button, so
// it takes its size from the button.
platform::ui::Button& MakeButton(platform::Scene& scene, SceneObject& parent, const char* name, const char* text,
                                 Vector2 position, Vector2 size, Color color, float fontSize) {
  SceneObject& b = ui::CreateChild(scene, parent, name);
  ui::PlaceAt(b, {0.5f, 0.5f}, position, size);
  auto& button = ui::AddButton(b, "rounded", color);
  ui::AddText(ui::CreateFillingChild(scene, b, "Label"), text, fontSize, Color::White());
  return button;
}

// A timed offer under the bar: a countdown in a ring, a "watch" button that waits for a
// video to be ready, a "No, thanks" that shows after the delay. Hidden until offered.
Ads::RewardedPanel& MakeOffer(platform::Scene& scene, SceneObject& card, const char* name, const char* caption,
                              const char* watchText, const GiftScreenLayout& layout) {
  SceneObject& offer = ui::CreateChild(scene, card, name);
  // Both offers get this same place, 40 units above the card's bottom edge. They do not collide
  // because the panel hides the boost offer before it can show the unlock offer.
  PlaceRect(offer, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 40}, {840, 420});
  auto& panel = offer.AddComponent<Ads::RewardedPanel>();
  panel.maxTime = layout.offerMaxTime;
  panel.minTime = layout.offerMinTime;
  panel.hideOnTimerEnds = false;
  panel.showNoThanksButton = true;
  panel.showDelay = layout.offerNoThanksDelay;

  SceneObject& title = ui::CreateChild(scene, offer, "Caption");
  PlaceRect(title, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80});
  ui::AddText(title, caption, 50, Color::FromBytes(255, 230, 120));

  SceneObject& ring = ui::CreateChild(scene, offer, "Countdown");
  // Anchored to the offer's top left corner with a centred pivot, so the ring spans 45 to 175
  // units from the left edge. The watch button, 560 wide and centred 70 right of the middle of the
  // 840 wide offer, starts at 210, which leaves a gap of 35.
  PlaceRect(ring, {0, 1}, {0, 1}, {0.5f, 0.5f}, {110, -170}, {130, 130});
  ui::AddImage(ring, "ring", Color{1, 1, 1, 0.85f});
  SceneObject& number = ui::CreateFillingChild(scene, ring, "Number");
  // The number starts at the upper end of the countdown, "5" with the default layout.
  panel.timerText = &ui::AddText(number, std::to_string(layout.offerMaxTime), 60, Color::White());

  auto& watch = MakeButton(scene, offer, "Watch", watchText, {70, -10}, {560, 140}, Color::FromBytes(80, 200, 110), 52);
  panel.getRewardButton = &watch;
  // Dimmed and unclickable while no video is ready.
  auto& group = watch.GetSceneObject().AddComponent<platform::ui::CanvasGroup>();
  // The waiter fades the button through the canvas group on the same object, so the group is added
  // first and handed over below.
  auto& waiter = watch.GetSceneObject().AddComponent<Ads::RewardedVideoWaiter>();
  waiter.waitVisual = Ads::WaitVisual::FadeWhileWait;
  waiter.fadeWhileWait = &group;

  SceneObject& no = ui::CreateChild(scene, offer, "NoThanks");
  PlaceRect(no, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 10}, {420, 100});
  // Alpha 0 hides the background, so only the label is seen.
  auto& noButton = ui::AddButton(no, "rounded", Color{1, 1, 1, 0.0f});
  ui::AddText(ui::CreateFillingChild(scene, no, "Label"), "No, thanks", 46, Color{1, 1, 1, 0.75f}, /*bold=*/false);
  no.SetActive(false);
  panel.noThanksButton = &noButton;

  offer.SetActive(false);
  return panel;
}

}  // namespace

GiftProgressUpdatePanel& BuildGiftProgressScreen(platform::Scene& scene, SceneObject& canvas,
                                                 const GiftScreenLayout& layout) {
  SceneObject& screen = ui::CreateFillingChild(scene, canvas, "GiftProgress");
  ui::AddImage(screen, "", Color{0.03f, 0.04f, 0.10f, 0.72f}, /*catchesPointer=*/true);  // the level below waits
  auto& panel = screen.AddComponent<GiftProgressUpdatePanel>();
  // The panel sits on the very object that it shows and hides. That object is left active here;
  // the panel's `OnStart` hides it.
  panel._panelContainer = &screen;

  SceneObject& card = ui::CreateChild(scene, screen, "Card");
  PlaceRect(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {920, 1360});
  ui::AddImage(card, "rounded", Color::FromBytes(38, 52, 110));
  SceneObject& title = ui::CreateChild(scene, card, "Title");
  // The anchors stretch across the card, so the width is relative to it: -60 gives 920 - 60 = 860
  // units.
  PlaceRect(title, {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {-60, 110});
  ui::AddText(title, "Your next gift", 76, Color::FromBytes(255, 230, 120));

  // The gift: its picture over a dark copy of itself, a little below and to the right.
  SceneObject& gift = ui::CreateChild(scene, card, "Gift");
  PlaceRect(gift, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -190}, {400, 400});
  SceneObject& glow = ui::CreateChild(scene, gift, "Glow");
  // Stretched over the 400 by 400 gift and 80 larger, so the glow measures 480 and stands out by
  // 40 on each side.
  PlaceRect(glow, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {80, 80});
  ui::AddImage(glow, "circle", Color{1.0f, 0.88f, 0.45f, 0.18f});
  SceneObject& shadow = ui::CreateChild(scene, gift, "Shadow");
  PlaceRect(shadow, {0, 0}, {1, 1}, {0.5f, 0.5f}, {16, -20}, {0, 0});
  auto& shadowImage = ui::AddImage(shadow, "", Color{0.0f, 0.0f, 0.05f, 0.55f});
  // Set alike on the shadow and the picture, which receive the same sprite, so that their outlines
  // match.
  shadowImage.preserveAspect = true;
  panel._giftShadowImage = &shadowImage;
  SceneObject& picture = ui::CreateFillingChild(scene, gift, "Picture");
  auto& giftImage = ui::AddImage(picture, "", Color::White());
  giftImage.preserveAspect = true;
  panel._giftImage = &giftImage;

  // The bar and its percentage.
  SceneObject& bar = ui::CreateChild(scene, card, "GiftBar");
  PlaceRect(bar, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -700}, {720, 64});
  ui::AddImage(bar, "rounded", Color{0.0f, 0.0f, 0.0f, 0.35f});
  SceneObject& fill = ui::CreateChild(scene, bar, "Fill");
  // Inset by 6 units on each side: 708 by 52 inside the 720 by 64 bar, which leaves a dark frame
  // around the fill.
  PlaceRect(fill, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-12, -12});
  auto& fillImage = ui::AddImage(fill, "rounded", Color::FromBytes(255, 214, 90));
  fillImage.type = platform::ui::ImageType::Filled;
  fillImage.fillMethod = platform::ui::FillMethod::Horizontal;
  // The empty fill, like the "0%" text below, is only a starting value until the panel initializes
  // the bar with the stored progress.
  fillImage.SetFillAmount(0.0f);
  auto& progress = bar.AddComponent<NextGiftProgressBar>();
  progress.progressBarImage = &fillImage;
  progress.fillMethod = platform::ui::FillMethod::Horizontal;
  progress.smoothType = ProgressBars::SmoothType::VisuallyOnly;
  progress.smoothDuration = layout.barSmoothDuration;
  SceneObject& percent = ui::CreateChild(scene, card, "Percent");
  PlaceRect(percent, {0.5f, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, -800}, {500, 110});
  progress.progressText = &ui::AddText(percent, "0%", 88, Color::White());
  panel._nextGiftProgress = &progress;

  panel._boostPanel = &MakeOffer(scene, card, "BoostOffer", "Get there faster?", "Boost it!", layout);
  panel._unlockPanel = &MakeOffer(scene, card, "UnlockOffer", "Yours for one video!", "Get it now", layout);

  // Shares the area of the offers: they cover 220 to 640 units below the card's centre, this
  // button 505 to 615. The panel hides the accepted offer before it shows the button.
  auto& continueButton =
      MakeButton(scene, card, "Continue", "Continue", {0, -560}, {420, 110}, Color{1, 1, 1, 0.25f}, 48);
  panel._continueButton = &continueButton;
  continueButton.GetSceneObject().SetActive(false);
  return panel;
}

}  // namespace Templates::ItemSystems::GiftSystem::UI
