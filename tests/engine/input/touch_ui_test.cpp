#include <gtest/gtest.h>

#include "engine/input/touch_screen.h"
#include "engine/input/touch_ui.h"
#include "engine/ui/ui.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TestWorld;

namespace {

// A button of 200 × 100 centred on the 540 × 960 screen, fed by the touch screen. Connected before
// the UI exists, as the program does, so the touch screen comes first in a frame.
class TouchUi : public ::testing::Test {
 protected:
  TestWorld w;
  TouchScreen& touch = [this]() -> TouchScreen& {
    connectTouchToUi(w.world);
    return TouchScreen::of(w.world);
  }();
  SceneObject& canvas = [this]() -> SceneObject& {
    SceneObject& c = w.make("HUD");
    c.addComponent<ui::Canvas>();
    return c;
  }();
  ui::Button& button = [this]() -> ui::Button& {
    SceneObject& b = w.make("Play", &canvas.transform());
    b.addComponent<ui::UiRect>().size = {200, 100};
    return b.addComponent<ui::Button>();
  }();
};

TEST_F(TouchUi, ButtonsTakeTouchesFromTheTouchScreen) {
  int clicks = 0;
  button.onClick.AddListener(Delegate<void()>::function([&] { ++clicks; }));
  touch.fingerDown(1, 270, 480);
  w.frame();
  touch.fingerUp(1, 275, 470);
  w.frame();
  EXPECT_EQ(clicks, 1);
  // The mouse is the primary finger too; released off the button it does nothing.
  touch.mouseButton(true, 270, 480);
  w.frame();
  touch.mouseButton(false, 20, 20);
  w.frame();
  EXPECT_EQ(clicks, 1);
}

// A tap on a button is the button's; a tap anywhere else is the game's, in the frame it began only.
TEST_F(TouchUi, PressOffButtonsIsATapTheButtonsDidNotTake) {
  struct Case {
    const char* what;
    float x, y;
    bool offButtons;
  } cases[] = {{"on the button", 270, 480, false}, {"beside it", 20, 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    touch.fingerDown(1, c.x, c.y);
    w.frame();
    EXPECT_EQ(pressBeganOffButtons(w.world), c.offButtons);
    w.frame();
    EXPECT_FALSE(pressBeganOffButtons(w.world)) << "still held: no new press";
    touch.fingerUp(1, c.x, c.y);
    w.frame();
  }
}

}  // namespace
