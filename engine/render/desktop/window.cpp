/*
 * Owns the SDL window, its OpenGL context and one game controller, and drives a frame's outer
 * steps. Opening creates the window with multisampling if it can, then measures it. Each frame,
 * the event pump turns SDL input into touches in drawable pixels and reports focus, size and quit
 * to the world, present swaps the buffers, and the frame wait paces the loop and returns the
 * elapsed seconds. The sizes measured on opening and on resize events feed the coordinate
 * conversion in the pump.
 */
#include "engine/render/window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <stdexcept>

#include "engine/input/touch_screen.h"
#include "engine/platform/focus.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_system.h"
#include "engine/scene/world.h"
#include "engine/time/clock.h"
#include "engine/ui/screen.h"
#include "engine/vcam/camera_system.h"

namespace engine {

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  SDL_GameController* controller = nullptr;
  World* attached = nullptr;
};

namespace {
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
}

// SDL counts subsystem starts, so this probe's start and quit pair up and leave video running if a
// window already uses it.
bool Window::displayAvailable() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool any = SDL_GetNumVideoDisplays() > 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return any;
}

std::unique_ptr<Window> Window::open(const WindowOptions& options) {
  // Touches stay touches and clicks stay clicks: the pump feeds both, and synthesized copies
  // would press twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_InitSubSystem(kSubsystems) != 0) throw std::runtime_error(std::string("cannot start SDL video: ") + SDL_GetError());
  std::unique_ptr<Window> w(new Window());
  w->impl_ = std::make_unique<Impl>();
  // SDL reads these attributes when the window and context are created, so they have to be set
  // before the loop below.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // High DPI lets the drawable have more pixels than the window has points, which is why both
  // sizes are tracked.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  const int width = options.width > 0 ? options.width : 540;
  const int height = options.height > 0 ? options.height : 960;
  // Multisampling smooths the low-poly edges; a driver without it still gets a window.
  for (int samples : {4, 0}) {
    // The pixel format, samples included, is fixed when the window is created. A failed context
    // therefore destroys the window too, and the second pass builds a new one with 0 samples.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    w->impl_->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!w->impl_->window) continue;
    w->impl_->context = SDL_GL_CreateContext(w->impl_->window);
    if (w->impl_->context) break;
    SDL_DestroyWindow(w->impl_->window);
    w->impl_->window = nullptr;
  }
  if (!w->impl_->window || !w->impl_->context) {
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(kSubsystems);
    throw std::runtime_error("cannot open a window with OpenGL 3.3: " + why);
  }
  SDL_GL_MakeCurrent(w->impl_->window, w->impl_->context);
  if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);  // adaptive when there is, else plain
  if (!options.vsync) SDL_GL_SetSwapInterval(0);
  glEnable(GL_MULTISAMPLE);
  for (int i = 0; i < SDL_NumJoysticks() && !w->impl_->controller; ++i)
    if (SDL_IsGameController(i)) w->impl_->controller = SDL_GameControllerOpen(i);
  // No world is attached yet, so there is none to pass the size to.
  w->refreshSize(nullptr);
  // Starts the frame timing here, so the first wait measures from the end of opening rather than
  // from zero.
  w->lastTick_ = SDL_GetPerformanceCounter();
  return w;
}

Window::~Window() {
  if (!impl_) return;
  glContextLost();
  if (impl_->controller) SDL_GameControllerClose(impl_->controller);
  // The context goes before the window it was created for.
  if (impl_->context) SDL_GL_DeleteContext(impl_->context);
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  SDL_QuitSubSystem(kSubsystems);
}

void Window::refreshSize(World* world) {
  SDL_GetWindowSize(impl_->window, &winW_, &winH_);
  SDL_GL_GetDrawableSize(impl_->window, &drawW_, &drawH_);
  if (drawW_ <= 0 || drawH_ <= 0) return;  // minimised: keep the last good size
  applySize(world);
}

void Window::attach(World& world) {
  impl_->attached = &world;
  SDL_GL_MakeCurrent(impl_->window, impl_->context);
  attachRenderer(world);
}

bool Window::pumpEvents(World& world) {
  TouchScreen& touch = TouchScreen::of(world);
  // Window points to drawable pixels, y flipped to count from the bottom.
  const float sx = winW_ > 0 ? static_cast<float>(drawW_) / static_cast<float>(winW_) : 1.0f;
  // A window 540 by 960 points with a drawable of 1080 by 1920 pixels gives a scale of 2 on both
  // axes.
  const float sy = winH_ > 0 ? static_cast<float>(drawH_) / static_cast<float>(winH_) : 1.0f;
  auto px = [&](int x) { return static_cast<float>(x) * sx; };
  // With those numbers, the top row y = 0 becomes 1919 and y = 959 becomes 1.
  auto py = [&](int y) { return static_cast<float>(drawH_) - 1.0f - static_cast<float>(y) * sy; };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        // The flush callback is optional and runs before the quit request, as it does for the
        // escape and back keys.
        if (flush_) flush_();
        world.requestQuit(0);
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
          if (flush_) flush_();
          world.requestQuit(0);
        }
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // A finger lifted while another window has the focus may not be reported here, so held
          // touches are dropped now rather than left pressed.
          touch.cancelAll();
          if (flush_) flush_();
          focus::report(false);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          focus::report(true);
        } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
          refreshSize(&world);
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Skips touches SDL made from the mouse; the mouse cases below likewise skip clicks and
        // moves made from touches.
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
        const float x = e.tfinger.x * static_cast<float>(drawW_);
        // SDL gives finger positions as fractions from 0 to 1, counted from the top: 0.25 down a
        // 1920 pixel drawable becomes 1440 from the bottom.
        const float y = static_cast<float>(drawH_) * (1.0f - e.tfinger.y);
        const auto id = static_cast<FingerId>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) touch.fingerDown(id, x, y);
        else if (e.type == SDL_FINGERMOTION) touch.fingerMove(id, x, y);
        else touch.fingerUp(id, x, y);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        touch.mouseButton(e.type == SDL_MOUSEBUTTONDOWN, px(e.button.x), py(e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        touch.mouseMove(px(e.motion.x), py(e.motion.y));
        break;
      case SDL_CONTROLLERDEVICEADDED:
        // For an added device, which is an index to open. For a removed one it is an instance id,
        // hence the lookup through the joystick below. Further controllers are ignored while one
        // is held.
        if (!impl_->controller) impl_->controller = SDL_GameControllerOpen(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (impl_->controller && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(impl_->controller)) == e.cdevice.which) {
          SDL_GameControllerClose(impl_->controller);
          impl_->controller = nullptr;
        }
        break;
      default: break;
    }
  }
  // False once a quit has been requested, whether by an event handled here or elsewhere; the queue
  // is still drained first.
  return !world.quitRequested();
}

void Window::present() { SDL_GL_SwapWindow(impl_->window); }

double Window::waitForNextFrame(const Clock& clock) {
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  const int fps = clock.targetFrameRate();
  if (fps > 0) {
    // The due time counts from the last frame's tick: at 60 frames a second it lies about 16.7 ms
    // after it. A target of 0 or less skips the wait.
    const double due = static_cast<double>(lastTick_) + frequency / fps;
    // Sleep the bulk, then spin the last millisecond: sleeps overshoot by about that much.
    for (;;) {
      const double now = static_cast<double>(SDL_GetPerformanceCounter());
      const double left = (due - now) / frequency;
      if (left <= 0) break;
      // With 10 ms left this sleeps 9; at 2 ms or less the loop polls the counter without
      // sleeping.
      if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
    }
  }
  // The clock is read again after the wait, so an overshoot or a slow frame is included in the
  // returned delta. The next frame is timed from this moment, so lost time is not made up by
  // shorter frames.
  const Uint64 now = SDL_GetPerformanceCounter();
  const double delta = static_cast<double>(now - lastTick_) / frequency;
  lastTick_ = now;
  return delta;
}

bool Window::rumble(float strength, int milliseconds) {
  if (!impl_->controller) return false;
  // Clamping keeps the product within 16 bits: 0.5 gives 32767, and anything above 1 gives 65535.
  // Both motors get the same level.
  const auto level = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
  // SDL returns 0 on success. A negative duration becomes 0 instead of wrapping to a huge unsigned
  // one.
  return SDL_GameControllerRumble(impl_->controller, level, level, static_cast<Uint32>(std::max(milliseconds, 0))) == 0;
}

}  // namespace engine
