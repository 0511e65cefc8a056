#include <gtest/gtest.h>

#include "engine/input/touch_screen.h"
#include "engine/input/touch_ui.h"
#include "engine/ui/ui.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TestWorld;

namespace {

TEST(Button, TakesTouchesFromTheTouchScreen) {
  TestWorld w;
  connectTouchToUi(w.world);
  SceneObject& canvas = w.make("HUD");
  canvas.addComponent<ui::Canvas>();
  SceneObject& b = w.make("Play", &canvas.transform());
  auto& rect = b.addComponent<ui::UiRect>();
  rect.size = {200, 100};  // centred on the 540 × 960 screen
  int clicks = 0;
  b.addComponent<ui::Button>().onClick.AddListener(Delegate<void()>::function([&] { ++clicks; }));
  TouchScreen& touch = TouchScreen::of(w.world);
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
TEST(Button, PressOffButtonsIsATapTheButtonsDidNotTake) {
  TestWorld w;
  connectTouchToUi(w.world);
  SceneObject& canvas = w.make("HUD");
  canvas.addComponent<ui::Canvas>();
  SceneObject& b = w.make("Gear", &canvas.transform());
  b.addComponent<ui::UiRect>().size = {200, 100};  // centred on the 540 × 960 screen
  b.addComponent<ui::Button>();
  TouchScreen& touch = TouchScreen::of(w.world);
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
