/*
 * Renders without a window: it opens a surfaceless EGL display, makes an OpenGL 3.3 core context
 * on it and draws into a framebuffer object with colour and depth renderbuffers. The constructor
 * runs in a fixed order, display, API, context, then GL objects, because each step depends on the
 * one before. Attaching a world gives it a renderer aimed at that framebuffer and tells the
 * screen, touch and camera services its size. A count of users shared by the contexts decides when
 * the display is terminated.
 */
#include "engine/render/offscreen.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <stdexcept>

#include "engine/input/touch_screen.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_system.h"
#include "engine/ui/screen.h"
#include "engine/vcam/camera_system.h"

namespace engine {

struct OffscreenContext::Impl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint fbo = 0, color = 0, depth = 0;
};

namespace {
// EGL hands every caller the same surfaceless display, and terminating it ends every context on
// it: the display is let go only with the last context that used it.
int gDisplayUsers = 0;

// Each call must pair with one increment made after a successful eglInitialize. With two contexts
// alive, the first release leaves 1 and keeps the display; the second reaches 0 and terminates it.
void releaseDisplay(EGLDisplay display) {
  if (--gDisplayUsers == 0) eglTerminate(display);
}

// eglGetError reports on the latest EGL call of this thread and resets the code, so this has to
// run straight after the call that failed.
std::string eglErrorText(const char* what) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
  return buf;
}
}  // namespace

OffscreenContext::OffscreenContext(int width, int height) : impl_(std::make_unique<Impl>()), width_(width), height_(height) {
  if (width <= 0 || height <= 0) throw std::runtime_error("an offscreen target needs a size above 0");
  if (!epoxy_has_egl()) throw std::runtime_error("EGL is not available");
  // Querying with no display returns the client extensions, which tell whether the platform exists
  // before a display is asked for. The result is null where EGL does not support such a query.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!clientExtensions || !epoxy_extension_in_string(clientExtensions, "EGL_MESA_platform_surfaceless"))
    throw std::runtime_error("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
  impl_->display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (impl_->display == EGL_NO_DISPLAY) throw std::runtime_error(eglErrorText("no surfaceless EGL display"));
  EGLint major = 0, minor = 0;
  if (!eglInitialize(impl_->display, &major, &minor)) throw std::runtime_error(eglErrorText("EGL would not initialise"));
  // Counted only once initialisation has succeeded, so the throws above have nothing to give back,
  // while the failures below release the display.
  ++gDisplayUsers;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    // The text is built before the release, since eglTerminate would replace the error code it
    // reads.
    const std::string why = eglErrorText("EGL has no desktop OpenGL");
    releaseDisplay(impl_->display);
    throw std::runtime_error(why);
  }
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  // Configless: the context draws only into framebuffer objects.
  impl_->context = eglCreateContext(impl_->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (impl_->context == EGL_NO_CONTEXT) {
    const std::string why = eglErrorText("no OpenGL 3.3 core context");
    releaseDisplay(impl_->display);
    throw std::runtime_error(why);
  }
  // GL calls act on the current context, so this comes before the first glGen call.
  makeCurrent();
  glGenFramebuffers(1, &impl_->fbo);
  glGenRenderbuffers(1, &impl_->color);
  glGenRenderbuffers(1, &impl_->depth);
  resize(width, height);
}

OffscreenContext::~OffscreenContext() {
  glContextLost();
  if (impl_->context != EGL_NO_CONTEXT) {
    // A destructor must not throw: a context that will not become current keeps its objects,
    // which go with it anyway.
    if (eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->context)) {
      glDeleteFramebuffers(1, &impl_->fbo);
      glDeleteRenderbuffers(1, &impl_->color);
      glDeleteRenderbuffers(1, &impl_->depth);
    }
    // A context that is still current is only marked for deletion, so it is unbound first and the
    // destroy takes effect at once.
    eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(impl_->display, impl_->context);
  }
  // Last, because destroying the context still needs the display.
  if (impl_->display != EGL_NO_DISPLAY) releaseDisplay(impl_->display);
}

// Turns any standard exception from the constructor into a null result, with its message in error
// when the caller passed one.
std::unique_ptr<OffscreenContext> OffscreenContext::tryCreate(int width, int height, std::string* error) {
  try {
    return std::make_unique<OffscreenContext>(width, height);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

void OffscreenContext::makeCurrent() {
  if (!eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->context))
    throw std::runtime_error(eglErrorText("the offscreen context would not become current"));
}

void OffscreenContext::attach(World& world) {
  // Made current before the renderer is built and handed over, so GL work done on the way lands in
  // this context.
  makeCurrent();
  auto renderer = std::make_unique<GlRenderer>();
  renderer->setTarget(impl_->fbo);
  RenderSystem& rs = RenderSystem::of(world);
  rs.setRenderer(std::move(renderer));
  rs.setViewport(width_, height_);
  Screen::setSize(width_, height_);
  TouchScreen::of(world).setScreenSize(width_, height_);
  CameraSystem::of(world).setScreenSize(width_, height_);
}

unsigned OffscreenContext::framebuffer() const { return impl_->fbo; }

void OffscreenContext::resize(int width, int height) {
  // A size of zero or less is ignored and the previous storage and dimensions stay in use.
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  glBindRenderbuffer(GL_RENDERBUFFER, impl_->color);
  // New storage replaces the old under the same renderbuffer name, so the framebuffer's name stays
  // the same across a resize and its earlier contents are lost.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, impl_->depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, impl_->fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, impl_->color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, impl_->depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("the offscreen framebuffer is incomplete");
}

}  // namespace engine
