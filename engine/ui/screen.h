#pragma once
// The size of what the UI draws on, in pixels. The window (or the offscreen target) sets it; the
// screen-space canvases lay out against it. 540×960 until someone says otherwise, so headless runs
// lay out like the default window.
namespace engine {

class Screen {
 public:
  static int width();
  static int height();
  static void setSize(int width, int height);
};

}  // namespace engine
