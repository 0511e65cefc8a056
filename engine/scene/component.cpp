#include "engine/scene/component.h"

#include "engine/platform/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace engine {

Component::Component() = default;
Component::~Component() {
  // Deactivation has let go of everything already; this is for a component freed without it.
  dropSubscriptions();
  handles::release(handle_);
}

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!object_ || !object_->activeInHierarchy()) return;
  if (enabled) object_->activateComponent(*this);
  else object_->deactivateComponent(*this);
}

RoutineHandle Component::startRoutine(Routine routine) {
  // A routine of an inactive object would never be stopped by its deactivation.
  if (!object_ || !object_->activeInHierarchy()) {
    log::error("cannot start a routine on \"" + (object_ ? object_->path() : std::string("?")) + "\": the object is inactive");
    return {};
  }
  return world().routines().start(std::move(routine), this);
}

}  // namespace engine

namespace engine {

bool Component::mayListen() const {
  // A subscription made while inactive would have no deactivation to end it.
  if (active_) return true;
  log::error("\"" + (object_ ? object_->path() : std::string("?")) + "\": a component subscribes while it is not active; it is ignored");
  return false;
}

void Component::dropSubscriptions() {
  if (unsubscribes_.empty()) return;
  std::vector<std::function<void()>> drops;
  drops.swap(unsubscribes_);
  for (auto& drop : drops) drop();
}

}  // namespace engine
