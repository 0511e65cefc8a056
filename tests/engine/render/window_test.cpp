/*
 * Opens a hidden window, attaches it to a world and runs one frame by hand: events, step, present.
 * The screenshot is requested before the step, so that this frame answers it, and its result is
 * read after present().
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/input/touch_screen.h"
#include "engine/render/render.h"
#include "engine/render/window.h"
#include "engine/ui/ui.h"
#include "support/test_world.h"

using namespace engine;

namespace {

// Needs a display (a desktop, or xvfb-run); a server without one has the offscreen tests instead.
TEST(Window, OpensDrawsAndCapturesAHiddenWindow) {
  if (!Window::displayAvailable()) GTEST_SKIP() << "no display to open a window on";
  engine::testing::TestWorld w;
  auto window = Window::open({360, 640, false, true, "test"});
  window->attach(w.world);
  EXPECT_GT(window->drawableWidth(), 0);
  EXPECT_EQ(Screen::width(), window->drawableWidth());
  EXPECT_EQ(TouchScreen::of(w.world).screenWidth(), window->drawableWidth());

  SceneObject& cam = w.make("Camera");
  cam.addComponent<render::Camera>();
  cam.transform().setPosition({0, 0, -4});
  w.make("Box").addComponent<MeshRenderer>().mesh = primitives::box();

  const std::string path = (std::filesystem::path(BD_BINARY_DIR) / "window_shot.png").string();
  // Starts non-empty, so a callback that never runs fails the check for an empty error.
  std::string error = "not called";
  RenderSystem::of(w.world).requestScreenshot(path, [&](const std::string& e) { error = e; });
  EXPECT_TRUE(window->pumpEvents(w.world));
  w.world.step(window->waitForNextFrame(w.world.clock()));
  window->present();
  EXPECT_EQ(error, "");
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(RenderSystem::of(w.world).lastFrameStats().drawCalls, 1);
  // The window is declared after the world and so is destroyed first; the scene is unloaded while
  // it still exists. The screen size is static and would otherwise carry over into later tests.
  w.world.scenes().unloadNow(w.scene());
  Screen::setSize(540, 960);
}

}  // namespace
