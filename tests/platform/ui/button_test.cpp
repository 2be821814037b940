// Buttons and the pointer dispatch: which button a tap reaches, and what is a click.

#include "platform/ui/ui_test_support.h"

#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>

namespace platform::ui::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class Buttons : public UiTest {};

TEST_F(Buttons, TheTopMostButtonTakesTheTap) {
  Button& a = ButtonBox(*canvasObject_, "A", {100, 100}, {200, 200});  // 100..300
  ButtonBox(*canvasObject_, "B", {200, 200}, {200, 200});              // 200..400, a later sibling
  ButtonBox(a.GetSceneObject(), "C", {20, 20}, {40, 40});              // child of A: 120..160
  const struct {
    Vector2 at;
    std::vector<std::string> clicked;
  } cases[] = {
      {{250, 250}, {"B"}},  // later sibling over earlier
      {{150, 150}, {"C"}},  // child over parent
      {{110, 280}, {"A"}},
      {{350, 350}, {"B"}},
      {{500, 500}, {}},  // nothing there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.at.x) + "," + testing::PrintToString(c.at.y));
    clicks_.clear();
    Tap(c.at);
    EXPECT_EQ(clicks_, c.clicked);
  }
  // Moving A to the end of its siblings puts it over B.
  a.GetTransform().SetAsLastSibling();
  clicks_.clear();
  Tap({250, 250});
  EXPECT_THAT(clicks_, ElementsAre("A"));
}

TEST_F(Buttons, HigherSortOrderCanvasLiesOnTop) {
  ButtonBox(*canvasObject_, "Main", {0, 0}, {500, 500});
  Canvas& popup = AddCanvas("Popup", -1);
  ButtonBox(popup.GetSceneObject(), "Popup", {0, 0}, {500, 500});
  Tap({100, 100});
  popup.sortOrder = 1;
  Tap({100, 100});
  popup.sortOrder = 0;  // equal: the later canvas lies on top
  Tap({100, 100});
  EXPECT_THAT(clicks_, ElementsAre("Main", "Popup", "Popup"));
}

TEST_F(Buttons, WhatCoversAButtonDecidesWhetherItIsReached) {
  ButtonBox(*canvasObject_, "Under", {100, 100}, {200, 200});
  Image& cover = ImageBox(*canvasObject_, "Cover", {100, 100}, {200, 200});
  Tap({200, 200});
  EXPECT_THAT(clicks_, IsEmpty()) << "an image over the button takes the tap";
  EXPECT_TRUE(Ui().PointerOverUi());
  cover.raycastTarget = false;
  Tap({200, 200});
  EXPECT_THAT(clicks_, ElementsAre("Under"));
  // Labels let the pointer through unless told otherwise.
  clicks_.clear();
  Text& label = Box(*canvasObject_, "Label", {100, 100}, {200, 200}).AddComponent<Text>();
  label.text = "Play";
  Tap({200, 200});
  label.raycastTarget = true;
  Tap({200, 200});
  EXPECT_THAT(clicks_, ElementsAre("Under"));
}

TEST_F(Buttons, ALabelOnAButtonPressesTheButton) {
  Button& play = ButtonBox(*canvasObject_, "Play", {100, 100}, {300, 100});
  Text& label = Box(play.GetSceneObject(), "Label", {0, 0}, {300, 100}).AddComponent<Text>();
  label.raycastTarget = true;
  Tap({200, 150});
  EXPECT_THAT(clicks_, ElementsAre("Play"));
  EXPECT_EQ(Ui().HoveredObject(), &label.GetSceneObject());
}

TEST_F(Buttons, ButtonsThatCannotBeUsedIgnoreThePointer) {
  const struct {
    const char* how;
    std::function<void(Button& top)> make;
    std::vector<std::string> clicked;  // "Top" lies over "Below"
  } cases[] = {
      {"usable", [](Button&) {}, {"Top"}},
      {"own switch off: still covers", [](Button& b) { b.interactable = false; }, {}},
      {"group not interactable: still covers",
       [](Button& b) { b.GetSceneObject().AddComponent<CanvasGroup>().interactable = false; }, {}},
      {"group of the parent not interactable",
       [this](Button& b) {
         SceneObject& holder = scene_->CreateObject("Holder", &canvasObject_->GetTransform());
         holder.AddComponent<CanvasGroup>().interactable = false;
         b.GetTransform().SetParent(&holder.GetTransform(), false);
       },
       {}},
      {"a disabled group changes nothing",
       [](Button& b) {
         CanvasGroup& g = b.GetSceneObject().AddComponent<CanvasGroup>();
         g.interactable = false;
         g.SetEnabled(false);
       },
       {"Top"}},
      {"group does not block: the pointer passes through",
       [](Button& b) { b.GetSceneObject().AddComponent<CanvasGroup>().blocksRaycasts = false; }, {"Below"}},
      {"button component disabled: its image still covers", [](Button& b) { b.SetEnabled(false); }, {}},
      {"object inactive", [](Button& b) { b.GetSceneObject().SetActive(false); }, {"Below"}},
      {"destroyed", [this](Button& b) { runtime_.Destroy(b.GetSceneObject()); }, {"Below"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    SceneObject& screen = scene_->CreateObject("Screen", &canvasObject_->GetTransform());
    ButtonBox(screen, "Below", {100, 100}, {200, 200});
    Button& top = ButtonBox(screen, "Top", {100, 100}, {200, 200});
    c.make(top);
    clicks_.clear();
    Tap({200, 200});
    EXPECT_EQ(clicks_, c.clicked);
    runtime_.Destroy(screen);
    if (SceneObject* holder = scene_->Find("Canvas/Holder")) runtime_.Destroy(*holder);
    Frame();
  }
}

TEST_F(Buttons, PressOnOneAndReleaseOnAnotherIsNoClick) {
  Button& a = ButtonBox(*canvasObject_, "A", {100, 100}, {100, 100});
  Button& b = ButtonBox(*canvasObject_, "B", {300, 100}, {100, 100});
  Down({150, 150});
  EXPECT_TRUE(a.IsPressed());
  EXPECT_EQ(Ui().PointerOwner(), &a);
  Move({350, 150});
  EXPECT_FALSE(a.IsPressed()) << "the pointer left it";
  EXPECT_FALSE(b.IsPressed()) << "a press that began elsewhere";
  Up({350, 150});
  EXPECT_THAT(clicks_, IsEmpty());
  // Leaving and coming back before the release is still a click.
  Down({150, 150});
  Move({350, 150});
  Move({160, 160});
  EXPECT_TRUE(a.IsPressed());
  Up({160, 160});
  EXPECT_THAT(clicks_, ElementsAre("A"));
  EXPECT_FALSE(a.IsPressed());
  EXPECT_EQ(Ui().PointerOwner(), nullptr);
}

TEST_F(Buttons, ATapWithinOneFrameIsAClick) {
  ButtonBox(*canvasObject_, "A", {100, 100}, {100, 100});
  runtime_.Input().PushPointerDown({150, 150});
  runtime_.Input().PushPointerUp({150, 150});
  Frame();
  EXPECT_THAT(clicks_, ElementsAre("A"));
}

TEST_F(Buttons, AButtonTurnedOffWhileHeldGivesNoClick) {
  Button& a = ButtonBox(*canvasObject_, "A", {100, 100}, {100, 100});
  Down({150, 150});
  a.interactable = false;
  Frame();
  EXPECT_FALSE(a.IsPressed());
  a.interactable = true;
  Up({150, 150});
  EXPECT_THAT(clicks_, IsEmpty());
}

TEST_F(Buttons, PointerOverUiCoversThePressUntilItsRelease) {
  ButtonBox(*canvasObject_, "A", {100, 100}, {100, 100});
  Move({500, 500});
  EXPECT_FALSE(Ui().PointerOverUi());
  EXPECT_EQ(Ui().HoveredObject(), nullptr);
  Move({150, 150});
  EXPECT_TRUE(Ui().PointerOverUi());
  // A press on the UI keeps belonging to it when dragged off, up to the release frame.
  Down({150, 150});
  Move({600, 600});
  EXPECT_TRUE(Ui().PointerOverUi());
  Up({600, 600});
  EXPECT_TRUE(Ui().PointerOverUi()) << "the release frame still belongs to the UI";
  Frame();
  EXPECT_FALSE(Ui().PointerOverUi());
  // A press off the UI is the game's.
  Down({600, 600});
  EXPECT_FALSE(Ui().PointerOverUi());
  Up({600, 600});
}

TEST_F(Buttons, ClickHandlersThatThrowOrTearTheScreenDownAreSurvived) {
  Button& boom = ButtonBox(*canvasObject_, "Boom", {100, 100}, {100, 100});
  boom.onClick += [] { throw std::runtime_error("no coins"); };
  Tap({150, 150});
  EXPECT_EQ(log_.CountContaining("Exception in platform.ui.Button.PointerUp on 'Boom': no coins"), 1);
  Button& close = ButtonBox(*canvasObject_, "Close", {300, 100}, {100, 100});
  close.onClick += [this] { runtime_.Destroy(*canvasObject_); };
  Tap({350, 150});
  Frames(2);
  EXPECT_FALSE(Ui().PointerOverUi());
  EXPECT_TRUE(Draw().Empty());
  EXPECT_THAT(clicks_, ElementsAre("Boom", "Close"));
}

TEST_F(Buttons, TurnedAndScaledButtonsAreHitWhereTheyAreDrawn) {
  SetScreen({540, 960});  // half the reference: 0.5 pixels per canvas unit
  Button& bar = ButtonBox(*canvasObject_, "Bar", {500, 500}, {400, 40});
  bar.GetTransform().SetLocalRotation(Euler({0, 0, 90}));  // now stands up from (250, 250) px
  Tap({245, 300});  // on the turned bar
  Tap({300, 255});  // where the bar was before it turned
  EXPECT_THAT(clicks_, ElementsAre("Bar"));
}

// The layout each frame leaves hidden screens alone; one shown again must be hit where it
// stands now, after the screen changed size under it.
TEST_F(Buttons, AScreenShownAgainIsHitWhereItStandsNow) {
  SceneObject& panel = Element(*canvasObject_, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
  ButtonBox(panel, "Ok", {0, 0}, {100, 100});  // the panel's bottom-left corner
  SetScreen({1080, 1920});
  Tap({350, 770});
  panel.SetActive(false);
  SetScreen({540, 960});  // half the reference: 0.5 pixels per canvas unit
  Frames(2);
  panel.SetActive(true);
  Tap({350, 770});  // where it stood on the big screen: nothing there now
  Tap({175, 385});
  EXPECT_THAT(clicks_, ElementsAre("Ok", "Ok"));
}

}  // namespace
}  // namespace platform::ui::test
