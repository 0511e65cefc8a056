#pragma once
// What the UI system draws: components that put quads into the frame's UI draw list.
#include "engine/scene/component.h"
#include "engine/ui/draw_list.h"

namespace engine::ui {

class Graphic : public Component {
 public:
  // `alpha` is the product of the UI groups above; `scale` pixels a canvas unit.
  virtual void draw(UiDrawList& list, const Rect& rect, float alpha, float scale) = 0;
};

}  // namespace engine::ui
