#pragma once
// An OpenGL 3.3 core context with no window and no display, for headless screenshots, tests and
// benchmarks on servers.
//
// Choice: EGL with Mesa's surfaceless platform (EGL_MESA_platform_surfaceless) and a framebuffer
// object, rather than a hidden window under a virtual X server. It needs nothing running and no
// wrapper around the program: Mesa's software rasteriser serves it wherever the GL libraries are
// installed, and a GPU driver serves it where there is one. libepoxy resolves the EGL entry points
// at run time, so nothing links EGL directly.
#include <memory>
#include <string>

namespace engine {

class World;

class OffscreenContext {
 public:
  // Creates the context, makes it current and binds a width × height colour and depth target.
  // Throws std::runtime_error saying what failed (no EGL, no surfaceless platform, no 3.3 core).
  OffscreenContext(int width, int height);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  // A context, or nullptr with the reason in `error`.
  static std::unique_ptr<OffscreenContext> tryCreate(int width, int height, std::string* error = nullptr);

  unsigned framebuffer() const;
  int width() const { return width_; }
  int height() const { return height_; }
  // Resizes the target (the context stays).
  void resize(int width, int height);
  void makeCurrent();

  // Puts an OpenGL renderer on the world's render system drawing into this target, and sizes the
  // screen for the UI and the touch screen to match (touches still come from scripted input).
  void attach(World& world);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int width_, height_;
};

}  // namespace engine
