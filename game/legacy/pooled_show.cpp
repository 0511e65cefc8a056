#include "game/legacy/pooled_show.h"

#include "engine/data/registry.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "game/legacy/screen_point.h"

namespace game::legacy {

void PooledShow::activated() {
  // Every showing starts afresh: a copy comes back from the pool as it left.
  elapsed = 0;
  if (fade) SetAlpha(1);
}

void PooledShow::SetAlpha(float alpha) {
  if (auto* group = object().getComponent<engine::ui::UiGroup>()) group->setAlpha(alpha);
}

void PooledShow::everyFrame() {
  const float dt = world().clock().frameTime();
  elapsed += dt;
  if (rise != 0) {
    // A notice rises in its canvas's units, so it travels the same share of any screen.
    const auto* canvas = object().getComponentInParent<engine::ui::Canvas>();
    const float unit = canvas ? canvas->scaleFactor() : 1.0f;
    SetScreenPoint(transform(), ScreenPoint(transform()) + engine::Vec3(0, rise * unit * dt, 0));
  }
  if (fade && duration > 0) SetAlpha(1 - elapsed / duration);
  if (elapsed >= duration) object().setActive(false);
}

void registerPooledShow(engine::TypeRegistry& r) {
  r.component<PooledShow>("PooledShow")
      .field("duration", &PooledShow::duration)
      .field("rise", &PooledShow::rise)
      .field("fade", &PooledShow::fade);
}

}  // namespace game::legacy
