/*
 * Keeps one count of active Unseen components for the whole process, so covers() climbs the parent
 * chain only when that count is above zero.
 */
#include "engine/ui/unseen.h"

#include "engine/scene/scene_object.h"

namespace engine::ui {

int Unseen::active_ = 0;

void Unseen::activated() { ++active_; }
void Unseen::deactivated() { --active_; }

bool Unseen::covers(const SceneObject& object) {
  if (active_ <= 0) return false;
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (const auto* u = t->object().getComponent<Unseen>(); u && u->isActiveAndEnabled()) return true;
  return false;
}

}  // namespace engine::ui
