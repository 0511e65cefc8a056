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

// How a screen-space canvas with a reference resolution scales when the screen's shape differs
// from the reference's. Match blends the width and height ratios by `matchWidthOrHeight` (0 the
// width's, 1 the height's, between them geometrically); Expand takes the smaller ratio, so the
// whole reference rectangle is always on screen; Shrink the larger, so the screen is always
// covered by it.
enum class ScreenMatch { Match, Expand, Shrink };

class Canvas : public Component {
 public:
  CanvasMode mode = CanvasMode::ScreenSpace;
  // Higher draws later, on top. World-space canvases draw before every screen-space one.
  int sortOrder = 0;
  // Screen space: the screen the layout is drawn up for, in canvas units. The canvas scales it to
  // the real screen (by `screenMatch`), so a size or an offset in units takes the same share of
  // every screen. 0 by 0 keeps units as pixels.
  Vec2 referenceResolution{0, 0};
  ScreenMatch screenMatch = ScreenMatch::Match;
  float matchWidthOrHeight = 0;
  // The older, height-only form: one unit is screenHeight / referenceHeight pixels. Only read when
  // no reference resolution is set.
  float referenceHeight = 0;
  // World space: the canvas size in canvas units and how many world units one unit is.
  Vec2 size{200, 60};
  float worldScale = 0.01f;

  // Pixels a canvas unit at the current screen size (screen space only).
  float scaleFactor() const;
  // The screen's size in canvas units: where a layout in units can reach.
  Vec2 unitSize() const;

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
template <>
struct EnumNames<ui::ScreenMatch> {
  static constexpr bool known = true;
  static constexpr std::pair<ui::ScreenMatch, const char*> names[] = {
      {ui::ScreenMatch::Match, "Match"}, {ui::ScreenMatch::Expand, "Expand"}, {ui::ScreenMatch::Shrink, "Shrink"}};
};
}  // namespace engine
