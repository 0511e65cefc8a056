#include "game/legacy/screen_point.h"

#include <vector>

#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_rect.h"

namespace game::legacy {

namespace {

// The rect the object's UiRect is laid out in, and the canvas scale, when the object is a UI rect
// below a screen-space canvas. Active flags are ignored on purpose: a pooled copy is placed while
// it is still hidden.
bool layoutOf(const engine::Transform& t, engine::ui::UiRect*& rect, engine::ui::Rect& parent, float& scale) {
  rect = t.object().getComponent<engine::ui::UiRect>();
  if (!rect || t.object().getComponent<engine::ui::Canvas>()) return false;
  std::vector<const engine::Transform*> chain;
  const engine::ui::Canvas* canvas = nullptr;
  for (const engine::Transform* p = t.parent(); p; p = p->parent()) {
    if ((canvas = p->object().getComponent<engine::ui::Canvas>())) break;
    chain.push_back(p);
  }
  if (!canvas || canvas->mode != engine::ui::CanvasMode::ScreenSpace) return false;
  scale = canvas->scaleFactor();
  parent = {0, 0, static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (auto* r = (*it)->object().getComponent<engine::ui::UiRect>()) parent = r->resolve(parent, scale);
  return true;
}

// The pixel point the rect's pivot hangs from before its own offset.
engine::Vec2 anchorPoint(const engine::ui::UiRect& r, const engine::ui::Rect& parent) {
  const engine::Vec2 a0 = parent.min() + r.anchorMin * parent.size();
  const engine::Vec2 a1 = parent.min() + r.anchorMax * parent.size();
  return a0 + (a1 - a0) * r.pivot;
}

}  // namespace

engine::Vec3 ScreenPoint(const engine::Transform& t) {
  engine::ui::UiRect* r = nullptr;
  engine::ui::Rect parent;
  float scale = 1;
  if (!layoutOf(t, r, parent, scale)) return t.position();
  const engine::Vec2 p = anchorPoint(*r, parent) + r->position * scale;
  return {p.x, p.y, t.position().z};
}

void SetScreenPoint(engine::Transform& t, const engine::Vec3& point) {
  engine::ui::UiRect* r = nullptr;
  engine::ui::Rect parent;
  float scale = 1;
  if (!layoutOf(t, r, parent, scale)) {
    t.setPosition(point);
    return;
  }
  if (scale <= 0) scale = 1;
  r->position = (engine::Vec2(point.x, point.y) - anchorPoint(*r, parent)) / scale;
}

}  // namespace game::legacy
