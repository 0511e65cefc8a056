#pragma once
// Layout of one UI object inside its parent's rectangle, all in canvas units:
//   anchorMin/anchorMax  the corners of the span it hangs from, 0..1 of the parent (equal: a point)
//   pivot                the point of this rect that sits at the anchor, 0..1 of its own size
//   position             offset of the pivot from the anchor point
//   size                 its size, added to the anchored span (so with a stretched span, 0 fills it)
// An object without one takes its parent's rectangle whole.
#include "engine/platform/math.h"
#include "engine/scene/component.h"
#include "engine/ui/rect.h"

namespace engine::ui {

class UiRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{0, 0};
  Vec2 size{100, 100};

  // This rect inside `parent`, with `scale` pixels a canvas unit.
  Rect resolve(const Rect& parent, float scale) const {
    const Vec2 a0 = parent.min() + anchorMin * parent.size();
    const Vec2 a1 = parent.min() + anchorMax * parent.size();
    const Vec2 s = (a1 - a0) + size * scale;
    const Vec2 ref = a0 + (a1 - a0) * pivot;
    const Vec2 origin = ref + position * scale - pivot * s;
    return {origin.x, origin.y, s.x, s.y};
  }
};

}  // namespace engine::ui
