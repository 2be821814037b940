/*
 * Builds the reward screen's object tree and wires its components together. The panel, the
 * `RewardedMultiplierIndicator` and the needle's arc component sit on the screen object, while the
 * slider and its swing sit on a child of the card. One slider drives both sides: the swing moves
 * it and derives the multiplier, and the arc component turns the needle by it. The painted zones
 * are scaled with the same layout values, so the colour under the needle agrees with the
 * multiplier being paid.
 */
#include "ads/reward_multiplier/multiplier_screen.h"

#include "platform/ui/building_blocks.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

#include <cmath>
#include <string>

namespace Templates::Ads {

namespace {

using platform::Color;
using platform::SceneObject;
using platform::Vector2;
namespace ui = platform::ui;
using platform::ui::PlaceRect;

// One zone of the dial: a sector from −halfAngle to +halfAngle about the upright.
void Zone(platform::Scene& scene, SceneObject& dial, const char* name, float halfAngle, Color color) {
  // The zones are full circles of radius 360 centred on the dial's bottom edge, of which only a
  // sector is filled. `halfAngle` 25 fills 50 of 360 degrees, about 0.139 of the circle, and the
  // turn by 25 centres that sector on the upright.
  SceneObject& o = ui::CreateChild(scene, dial, name);
  PlaceRect(o, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0}, {720, 720});
  auto& sector = ui::AddImage(o, "circle", color);
  sector.type = platform::ui::ImageType::Filled;
  sector.fillMethod = platform::ui::FillMethod::Radial360;
  sector.fillOrigin = static_cast<int32_t>(platform::ui::Origin360::Top);
  sector.fillClockwise = true;
  sector.SetFillAmount(2.0f * halfAngle / 360.0f);
  // The sweep starts at the top and runs clockwise: turn it back by half its width.
  o.GetTransform().SetLocalRotation(platform::Euler({0.0f, 0.0f, halfAngle}));
}

// A zone's label at `degrees` from the upright (positive: to the right).
void ZoneLabel(platform::Scene& scene, SceneObject& dial, const char* text, float degrees) {
  constexpr float kRadius = 300.0f;
  // Sine gives x and cosine gives y because the angle is measured from the upright, not from the x
  // axis. 37.5 degrees lands at about (183, 238), and 0 at (0, 300), straight above the centre.
  const float r = degrees * 3.14159265f / 180.0f;
  SceneObject& o = ui::CreateChild(scene, dial, text);
  PlaceRect(o, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {kRadius * std::sin(r), kRadius * std::cos(r)}, {120, 70});
  ui::AddText(o, text, 46, Color::FromBytes(40, 28, 20));
}

}  // namespace

RewardMultiplierPanel& BuildRewardMultiplierScreen(platform::Scene& scene, SceneObject& canvas,
                                                   const MultiplierScreenLayout& layout) {
  SceneObject& screen = ui::CreateFillingChild(scene, canvas, "RewardMultiplier");
  ui::AddImage(screen, "", Color{0.03f, 0.04f, 0.10f, 0.72f}, /*catchesPointer=*/true);  // the level below waits
  auto& panel = screen.AddComponent<RewardMultiplierPanel>();
  auto& indicator = screen.AddComponent<RewardedMultiplierIndicator>();
  // The panel switches the indicator's object on and off to show and hide itself. That works for
  // the whole screen because the indicator sits on the screen object.
  panel.multiplierIndicator = &indicator;
  panel.showNoThanksDelay = layout.showNoThanksDelay;
  panel.ShowCoinsDelay = layout.showCoinsDelay;

  SceneObject& card = ui::CreateChild(scene, screen, "Card");
  PlaceRect(card, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {940, 1300});
  ui::AddImage(card, "rounded", Color::FromBytes(38, 52, 110));
  SceneObject& title = ui::CreateChild(scene, card, "Title");
  PlaceRect(title, {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {-60, 120});
  ui::AddText(title, "Multiply your reward!", 76, Color::FromBytes(255, 230, 120));

  // The dial: zones from the outside in, an inner disc that leaves a band, the labels.
  SceneObject& dial = ui::CreateChild(scene, card, "Dial");
  PlaceRect(dial, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -190}, {760, 400});
  // Converts slider units to needle degrees, and `maxAngle` must not be 0 for it. The defaults
  // give 90 / 180 = 0.5, so the bounds 50, 100 and 140 are painted at 25, 50 and 70 degrees. The
  // absolute value suffices because the zones are symmetric, whichever way the needle turns.
  const float toNeedle = std::abs(layout.needleDegrees) / static_cast<float>(layout.maxAngle);
  // The widest sector comes first and each narrower one covers its middle, so what stays visible
  // of this one is the two outer ends. The bounds below must match those in `MultiplierForValue`,
  // or the dial would show another multiplier than the one reported.
  Zone(scene, dial, "Zone x2", 90.0f, Color::FromBytes(236, 92, 80));
  Zone(scene, dial, "Zone x3", 140.0f * toNeedle, Color::FromBytes(255, 160, 64));
  Zone(scene, dial, "Zone x4", 100.0f * toNeedle, Color::FromBytes(255, 214, 90));
  Zone(scene, dial, "Zone x5", 50.0f * toNeedle, Color::FromBytes(110, 214, 120));
  SceneObject& inner = ui::CreateChild(scene, dial, "Inner");
  // Radius 190 against the zones' 360 leaves a coloured band; the labels at radius 300 lie inside
  // it.
  PlaceRect(inner, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0}, {380, 380});
  ui::AddImage(inner, "circle", Color::FromBytes(38, 52, 110));
  ZoneLabel(scene, dial, "x5", 0.0f);
  for (float side : {-1.0f, 1.0f}) {
    // Each label sits midway between its zone's bounds: 75 between 50 and 100, 120 between 100 and
    // 140, and for x2 midway between the x3 edge and 90 degrees. With the defaults these are 37.5,
    // 60 and 80 degrees.
    ZoneLabel(scene, dial, "x4", side * 75.0f * toNeedle);
    ZoneLabel(scene, dial, "x3", side * 120.0f * toNeedle);
    ZoneLabel(scene, dial, "x2", side * (140.0f * toNeedle + 90.0f) * 0.5f);
  }
  SceneObject& needle = ui::CreateChild(scene, dial, "Needle");
  // The pivot lies 8% up the needle and on the dial's centre point, so the needle turns about the
  // hub with a short tail below it.
  auto& pin = PlaceRect(needle, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.08f}, {0, 0}, {24, 270});
  ui::AddImage(needle, "rounded", Color::White());
  SceneObject& hub = ui::CreateChild(scene, dial, "Hub");
  PlaceRect(hub, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0}, {80, 80});
  ui::AddImage(hub, "circle", Color::White());

  // The swing itself: a slider nobody drags and nobody sees; the needle shows it.
  SceneObject& swing = ui::CreateChild(scene, card, "Swing");
  PlaceRect(swing, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -600}, {600, 10});
  auto& slider = swing.AddComponent<platform::ui::Slider>();
  slider.interactable = false;
  // The slider's ends equal the swing's turning points, so the range check in
  // `MultiplierIndicator_Slider::OnStart` passes and the swing can reach both. It starts at 0, in
  // the middle of the x5 zone.
  slider.SetMinValue(-static_cast<float>(layout.maxAngle));
  slider.SetMaxValue(static_cast<float>(layout.maxAngle));
  slider.SetValueWithoutNotify(0.0f);
  auto& swinging = swing.AddComponent<MultiplierIndicator_Slider>();
  swinging._angleSlider = &slider;
  swinging._maxAngle = layout.maxAngle;
  swinging._angleStep = layout.angleStep;
  indicator.indicatorSlider = &swinging;
  auto& arc = screen.AddComponent<DirectionalIndicator_Arc>();
  arc.rollBar = &slider;
  arc.pinContainer = &pin;
  // The same `needleDegrees` that scaled the zones: at slider value 50 the needle turns 50 / 180 *
  // -90 = -25 degrees, exactly to the edge of the x5 sector.
  arc.step = layout.needleDegrees;
  arc.smoothStep = layout.smoothStep;

  // The amount, with the coin the flight starts from.
  SceneObject& amount = ui::CreateChild(scene, card, "Amount");
  PlaceRect(amount, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -40}, {620, 170});
  SceneObject& coin = ui::CreateChild(scene, amount, "Coin");
  PlaceRect(coin, {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {90, 0}, {130, 130});
  ui::AddImage(coin, "circle", Color::FromBytes(255, 200, 40));
  SceneObject& coinRing = ui::CreateChild(scene, coin, "Ring");
  // Stretched over the coin and 24 units smaller each way: 130 becomes 106.
  PlaceRect(coinRing, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-24, -24});
  ui::AddImage(coinRing, "ring", Color::FromBytes(214, 150, 20));
  SceneObject& number = ui::CreateChild(scene, amount, "Coins");
  // Leaves 140 units free on the left for the coin: the text is 480 of the 620 units wide, and the
  // shift by 70 keeps its right edge on the parent's.
  PlaceRect(number, {0, 0}, {1, 1}, {0.5f, 0.5f}, {70, 0}, {-140, 0});
  panel.coinsText = &ui::AddText(number, "0", 120, Color::White());
  panel.coinsMoveFrom = &coin;

  SceneObject& watch = ui::CreateChild(scene, card, "Watch");
  PlaceRect(watch, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 300}, {640, 170});
  auto& watchButton = ui::AddButton(watch, "rounded", Color::FromBytes(80, 200, 110));
  panel.getRewardButton = &watchButton;
  // `TryMultiplyReward` dims and blocks the button through this group, and `ShowPanel` restores it
  // for the next offer.
  panel.getRewardButtonCanvas = &watch.AddComponent<platform::ui::CanvasGroup>();
  SceneObject& watchLabel = ui::CreateFillingChild(scene, watch, "Label");
  ui::AddText(watchLabel, "Watch video", 64, Color::White());

  SceneObject& no = ui::CreateChild(scene, card, "NoThanks");
  PlaceRect(no, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 110}, {420, 110});
  auto& noButton = ui::AddButton(no, "rounded", Color{1, 1, 1, 0.0f});
  SceneObject& noLabel = ui::CreateFillingChild(scene, no, "Label");
  ui::AddText(noLabel, "No, thanks", 48, Color{1, 1, 1, 0.75f}, /*bold=*/false);
  // Stays hidden until the panel's delay has passed. The panel attaches the click handler at that
  // moment, so none is added here.
  no.SetActive(false);
  panel.noThanksButton = &noButton;

  // Hidden last, once everything is wired; `ShowPanel` switches the object on again.
  screen.SetActive(false);
  return panel;
}

}  // namespace Templates::Ads
