#pragma once
// The roots of the UI. A screen-space canvas lays its subtree out in pixels over the whole screen
// (origin bottom-left) and draws on top of the 3D frame; a world-space canvas hangs at its
// object's position, facing the screen, and shrinks with distance like the world around it, which
// is what labels over characters want.
#include "engine/platform/math.h"
#include "engine/scene/component.h"
#include "engine/ui/rect.h"

namespace engine::ui {

enum class CanvasMode { ScreenSpace, WorldSpace };

class Canvas : public Component {
 public:
  CanvasMode mode = CanvasMode::ScreenSpace;
  // Higher draws later, on top. World-space canvases draw before every screen-space one.
  int sortOrder = 0;
  // Screen space: when above 0, one canvas unit is screenHeight / referenceHeight pixels, so a HUD
  // laid out for 960 rows keeps its proportions on a taller screen. 0 keeps units as pixels.
  float referenceHeight = 0;
  // World space: the canvas size in canvas units and how many world units one unit is.
  Vec2 size{200, 60};
  float worldScale = 0.01f;

  // Pixels a canvas unit at the current screen size (screen space only).
  float scaleFactor() const;

  void activated() override;
  void deactivated() override;

  int slot_ = -1;  // place in the UI system's list
};

// Where the UI system would put a screen-space object now, in pixels; false when it is not under
// an active screen-space canvas.
bool screenRectOf(const SceneObject& object, Rect& out);

}  // namespace engine::ui

namespace engine {
template <>
struct EnumNames<ui::CanvasMode> {
  static constexpr bool known = true;
  static constexpr std::pair<ui::CanvasMode, const char*> names[] = {{ui::CanvasMode::ScreenSpace, "ScreenSpace"},
                                                                     {ui::CanvasMode::WorldSpace, "WorldSpace"}};
};
}  // namespace engine
