#include "engine/render/window.h"

#include "engine/input/touch_screen.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/render_system.h"
#include "engine/scene/world.h"
#include "engine/ui/screen.h"
#include "engine/vcam/camera_system.h"

namespace engine {

// The UI, the touch screen and the renderer all count drawable pixels.
void Window::applySize(World* world) {
  Screen::setSize(drawW_, drawH_);
  if (!world) return;
  TouchScreen::of(*world).setScreenSize(drawW_, drawH_);
  CameraSystem::of(*world).setScreenSize(drawW_, drawH_);
  RenderSystem::of(*world).setViewport(drawW_, drawH_);
}

// The window's context is current.
void Window::attachRenderer(World& world) {
  auto renderer = std::make_unique<GlRenderer>();
  renderer->setTarget(0);
  RenderSystem::of(world).setRenderer(std::move(renderer));
  refreshSize(&world);
}

}  // namespace engine
