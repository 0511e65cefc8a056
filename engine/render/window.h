#pragma once
// The program's window: SDL2, portrait, resizable, high-DPI aware, with an OpenGL 3.3 core context
// (through libepoxy) and vsync. Its event pump feeds the touch screen (fingers, and the left mouse
// button as the primary finger, in pixels from the bottom-left), keeps the screen size current for
// the UI, the touch screen and the renderer, reports focus changes to engine::focus, and turns
// Escape and closing into a quit request.
// SDL stays in this file and window.cpp.
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Clock;
class World;

struct WindowOptions {
  int width = 540;  // in window points; the drawable may have more pixels on high-DPI screens
  int height = 960;
  bool visible = true;
  bool vsync = true;
  std::string title = "Brawn Dash";
};

class Window {
 public:
  // Opens the window and makes its context current. Throws std::runtime_error saying what failed.
  static std::unique_ptr<Window> open(const WindowOptions& options);
  // Whether a window could be opened at all (a display is there).
  static bool displayAvailable();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Puts an OpenGL renderer on the world's render system drawing into this window and sizes the
  // screen for the UI and the touch screen. The touch screen feeds the UI's buttons once the
  // program connects them (connectTouchToUi, engine/input/touch_ui.h).
  void attach(World& world);

  // Handles the events that came in; false once the world was asked to quit.
  bool pumpEvents(World& world);
  // Shows the frame drawn (after the world's step, and after any screenshot of it).
  void present();
  // Sleeps until the clock's next frame is due (its target frame rate; none when 0 or less) and
  // returns the real seconds since the previous call.
  double waitForNextFrame(const Clock& clock);

  // Called when the window loses focus and when quitting: the program flushes its preferences.
  void setFlushHook(std::function<void()> hook) { flush_ = std::move(hook); }
  // Rumbles the first game controller, if one is connected; false when there is none.
  bool rumble(float strength, int milliseconds);

  int drawableWidth() const { return drawW_; }
  int drawableHeight() const { return drawH_; }

 private:
  Window() = default;
  void refreshSize(World* world);
  // Both platforms' common part (window_sizing.cpp): the new drawable size to the UI, the touch
  // screen, the cameras and the renderer; the renderer on attach.
  void applySize(World* world);
  void attachRenderer(World& world);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::function<void()> flush_;
  int drawW_ = 0, drawH_ = 0, winW_ = 0, winH_ = 0;
  unsigned long long lastTick_ = 0;
};

}  // namespace engine
