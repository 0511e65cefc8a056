#include "engine/render/window.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/input/touch_screen.h"
#include "engine/platform/focus.h"
#include "engine/render/gl_platform.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_system.h"
#include "engine/scene/world.h"
#include "engine/time/clock.h"
#include "engine/ui/screen.h"
#include "engine/vcam/camera_system.h"

// The browser's window is the page's canvas (#canvas). The browser's own events come in between
// frames; they are queued as they arrive and handed to the touch screen in pumpEvents(), so the
// game sees them at the same point of its frame as on the desktop. Positions are kept in the page's
// CSS pixels until then and turned into drawable pixels with the size of that moment.
namespace engine {

namespace {

constexpr const char* kCanvas = "#canvas";

enum class Kind { FingerDown, FingerMove, FingerUp, MouseDown, MouseUp, MouseMove, CancelTouches, FocusLost, FocusGained, Resized };

struct Event {
  Kind kind;
  long id = 0;
  double x = 0, y = 0;  // CSS pixels from the canvas's top-left corner
};

// The canvas's top-left corner in the page, and its size, in CSS pixels.
EM_JS(void, bd_canvas_rect, (double* out), {
  var c = Module['canvas'] || document.getElementById('canvas');
  var r = c.getBoundingClientRect();
  HEAPF64[(out >> 3) + 0] = r.left;
  HEAPF64[(out >> 3) + 1] = r.top;
  HEAPF64[(out >> 3) + 2] = r.width;
  HEAPF64[(out >> 3) + 3] = r.height;
});

EM_JS(int, bd_webgl2_available, (), {
  try {
    var probe = document.createElement('canvas');
    return probe.getContext('webgl2') ? 1 : 0;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, bd_vibrate, (int milliseconds), {
  try {
    if (typeof navigator === 'undefined' || !navigator.vibrate) return 0;
    return navigator.vibrate(milliseconds) ? 1 : 0;
  } catch (e) {
    return 0;
  }
});

}  // namespace

struct Window::Impl {
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  World* attached = nullptr;
  std::vector<Event> events;
  double left = 0, top = 0, cssW = 1, cssH = 1;
  bool hidden = false;
  Window* owner = nullptr;

  void rect() {
    double r[4];
    bd_canvas_rect(r);
    left = r[0];
    top = r[1];
    cssW = r[2] > 0 ? r[2] : 1;
    cssH = r[3] > 0 ? r[3] : 1;
  }
  void push(Kind kind, long id, double clientX, double clientY) {
    rect();
    events.push_back({kind, id, clientX - left, clientY - top});
  }
  void flush() {
    if (owner->flush_) owner->flush_();
  }

  static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* data) {
    auto* impl = static_cast<Impl*>(data);
    if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
      // The browser took the touches over (a system gesture): nothing they did should land as a tap.
      impl->events.push_back({Kind::CancelTouches});
      return EM_TRUE;
    }
    Kind kind = Kind::FingerMove;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) kind = Kind::FingerDown;
    else if (type == EMSCRIPTEN_EVENT_TOUCHEND) kind = Kind::FingerUp;
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (t.isChanged) impl->push(kind, t.identifier, t.clientX, t.clientY);
    }
    // Taken: no scrolling, no zoom, no pull-to-refresh, and no mouse events made up from the touch.
    return EM_TRUE;
  }

  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* data) {
    auto* impl = static_cast<Impl*>(data);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      impl->push(Kind::MouseMove, 0, e->clientX, e->clientY);
      return EM_FALSE;
    }
    if (e->button != 0) return EM_FALSE;  // the left button is the finger
    impl->push(type == EMSCRIPTEN_EVENT_MOUSEDOWN ? Kind::MouseDown : Kind::MouseUp, 0, e->clientX, e->clientY);
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN;  // no text selection while dragging
  }

  static EM_BOOL onResize(int, const EmscriptenUiEvent*, void* data) {
    static_cast<Impl*>(data)->events.push_back({Kind::Resized});
    return EM_FALSE;
  }

  static EM_BOOL onOrientation(int, const EmscriptenOrientationChangeEvent*, void* data) {
    static_cast<Impl*>(data)->events.push_back({Kind::Resized});
    return EM_FALSE;
  }

  // Focus changes are handled in the next pump, as the desktop's window does.
  static EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void* data) {
    static_cast<Impl*>(data)->events.push_back({type == EMSCRIPTEN_EVENT_BLUR ? Kind::FocusLost : Kind::FocusGained});
    return EM_FALSE;
  }

  static const char* onBeforeUnload(int, const void*, void* data) {
    static_cast<Impl*>(data)->flush();
    return nullptr;  // no "leave the page?" question
  }

  // A hidden page stops its frames (the browser's frame callback pauses), and a hidden tab may be
  // closed without another word, so the progress is kept now rather than at the next pump.
  static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* data) {
    auto* impl = static_cast<Impl*>(data);
    const bool hidden = e->hidden != 0;
    if (hidden == impl->hidden) return EM_FALSE;
    impl->hidden = hidden;
    // The game hears it at once: no pump runs while the frames are stopped.
    if (hidden) {
      impl->events.push_back({Kind::CancelTouches});
      impl->flush();
      focus::report(false);
      emscripten_pause_main_loop();
    } else {
      // The time away is not play time: the next step starts from now.
      impl->owner->lastTick_ = static_cast<unsigned long long>(emscripten_get_now() * 1000.0);
      // A page seen again is looked at; a window behind another one still says so with a blur.
      focus::report(true);
      emscripten_resume_main_loop();
    }
    return EM_FALSE;
  }
};

bool Window::displayAvailable() { return bd_webgl2_available() != 0; }

std::unique_ptr<Window> Window::open(const WindowOptions& options) {
  std::unique_ptr<Window> w(new Window());
  w->impl_ = std::make_unique<Impl>();
  Impl& d = *w->impl_;
  d.owner = w.get();
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_TRUE;  // the desktop asks for 4× multisampling for the same edges
  attrs.premultipliedAlpha = EM_FALSE;
  attrs.preserveDrawingBuffer = EM_FALSE;
  attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  attrs.failIfMajorPerformanceCaveat = EM_FALSE;
  d.context = emscripten_webgl_create_context(kCanvas, &attrs);
  if (d.context <= 0)
    throw std::runtime_error("cannot open a WebGL 2 context on the page's canvas (error " + std::to_string(d.context) + ")");
  emscripten_webgl_make_context_current(d.context);
  (void)options;  // the page lays the canvas out; its size follows the page, not a window size

  void* data = w->impl_.get();
  emscripten_set_touchstart_callback(kCanvas, data, EM_TRUE, Impl::onTouch);
  emscripten_set_touchmove_callback(kCanvas, data, EM_TRUE, Impl::onTouch);
  emscripten_set_touchend_callback(kCanvas, data, EM_TRUE, Impl::onTouch);
  emscripten_set_touchcancel_callback(kCanvas, data, EM_TRUE, Impl::onTouch);
  emscripten_set_mousedown_callback(kCanvas, data, EM_TRUE, Impl::onMouse);
  // Moves and the release are followed off the canvas too, so a drag that leaves it still ends.
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, Impl::onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, Impl::onMouse);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, Impl::onResize);
  emscripten_set_orientationchange_callback(data, EM_TRUE, Impl::onOrientation);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, Impl::onFocus);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, data, EM_TRUE, Impl::onFocus);
  emscripten_set_visibilitychange_callback(data, EM_TRUE, Impl::onVisibility);
  emscripten_set_beforeunload_callback(data, Impl::onBeforeUnload);
  w->refreshSize(nullptr);
  w->lastTick_ = static_cast<unsigned long long>(emscripten_get_now() * 1000.0);
  return w;
}

Window::~Window() {
  if (!impl_) return;
  glContextLost();
  emscripten_html5_remove_all_event_listeners();
  if (impl_->context > 0) emscripten_webgl_destroy_context(impl_->context);
}

void Window::refreshSize(World* world) {
  impl_->rect();
  // The canvas fills the page in CSS pixels; its drawing buffer gets the screen's real pixels.
  const double ratio = emscripten_get_device_pixel_ratio();
  winW_ = static_cast<int>(std::lround(impl_->cssW));
  winH_ = static_cast<int>(std::lround(impl_->cssH));
  const int w = static_cast<int>(std::lround(impl_->cssW * ratio));
  const int h = static_cast<int>(std::lround(impl_->cssH * ratio));
  if (w <= 0 || h <= 0) return;  // laid out to nothing (a hidden frame): keep the last good size
  if (w != drawW_ || h != drawH_) emscripten_set_canvas_element_size(kCanvas, w, h);
  drawW_ = w;
  drawH_ = h;
  applySize(world);
}

void Window::attach(World& world) {
  impl_->attached = &world;
  emscripten_webgl_make_context_current(impl_->context);
  attachRenderer(world);
}

bool Window::pumpEvents(World& world) {
  TouchScreen& touch = TouchScreen::of(world);
  std::vector<Event> events;
  events.swap(impl_->events);
  for (const Event& e : events)
    if (e.kind == Kind::Resized) {
      refreshSize(&world);
      break;
    }
  // CSS pixels from the top-left to drawable pixels from the bottom-left, as the desktop counts.
  const double sx = drawW_ / impl_->cssW, sy = drawH_ / impl_->cssH;
  auto px = [&](double x) { return static_cast<float>(x * sx); };
  auto py = [&](double y) { return static_cast<float>(drawH_ - 1.0 - y * sy); };
  for (const Event& e : events) {
    switch (e.kind) {
      case Kind::FingerDown: touch.fingerDown(static_cast<FingerId>(e.id), px(e.x), py(e.y)); break;
      case Kind::FingerMove: touch.fingerMove(static_cast<FingerId>(e.id), px(e.x), py(e.y)); break;
      case Kind::FingerUp: touch.fingerUp(static_cast<FingerId>(e.id), px(e.x), py(e.y)); break;
      case Kind::MouseDown: touch.mouseButton(true, px(e.x), py(e.y)); break;
      case Kind::MouseUp: touch.mouseButton(false, px(e.x), py(e.y)); break;
      case Kind::MouseMove: touch.mouseMove(px(e.x), py(e.y)); break;
      case Kind::CancelTouches: touch.cancelAll(); break;
      case Kind::FocusLost:
        touch.cancelAll();
        if (flush_) flush_();
        focus::report(false);
        break;
      case Kind::FocusGained: focus::report(true); break;
      case Kind::Resized: break;
    }
  }
  return !world.quitRequested();
}

// The browser shows the canvas when the frame callback returns.
void Window::present() {}

// The browser's frame callback paces the frames at the display's rate: nothing to sleep here.
double Window::waitForNextFrame(const Clock&) {
  const auto now = static_cast<unsigned long long>(emscripten_get_now() * 1000.0);
  const double delta = static_cast<double>(now - lastTick_) / 1e6;
  lastTick_ = now;
  return delta;
}

bool Window::rumble(float strength, int milliseconds) {
  // A phone's vibration motor has no strength, only a length.
  if (strength <= 0.0f || milliseconds <= 0) return false;
  return bd_vibrate(milliseconds) != 0;
}

}  // namespace engine
