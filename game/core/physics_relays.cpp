#include "game/core/physics_relays.h"

#include "engine/data/registry.h"
#include "engine/platform/log.h"
#include "engine/scene/scene_object.h"

namespace game {

namespace {
// A relay without its mask is a scene mistake: said once per relay instead of crashing the run.
bool observed(const Quellan::LayerMaskSO* layers, const engine::SceneObject& object, const engine::Component& relay, bool& reported) {
  if (!layers) {
    if (!reported) engine::log::error(relay.object().path() + ": the relay has no _observedLayers and reports nothing");
    reported = true;
    return false;
  }
  return layers->Value().includes(object.layer());
}
}  // namespace

void EventTriggerCollider::triggerEnter(engine::Collider& other) {
  engine::SceneObject& o = other.object();
  if (observed(_observedLayers, o, *this, _reportedMissing)) OnEnter.Invoke(&o);
}

void EventTriggerCollider::triggerLeave(engine::Collider& other) {
  engine::SceneObject& o = other.object();
  if (observed(_observedLayers, o, *this, _reportedMissing)) OnExit.Invoke(&o);
}

void HitRegister::contactBegin(const engine::Contact& contact) {
  // The collider that was touched, which may sit below the body that contact.other names.
  engine::SceneObject* touched = contact.otherCollider ? &contact.otherCollider->object() : contact.other;
  if (touched && observed(_observedLayers, *touched, *this, _reportedMissing)) OnTrigger.Invoke();
}

void registerPhysicsRelayTypes(engine::TypeRegistry& r) {
  r.component<EventTriggerCollider>("EventTriggerCollider")
      .field("OnEnter", &EventTriggerCollider::OnEnter)
      .field("OnExit", &EventTriggerCollider::OnExit)
      .field("_observedLayers", &EventTriggerCollider::_observedLayers);
  r.component<HitRegister>("HitRegister")
      .field("_observedLayers", &HitRegister::_observedLayers)
      .field("OnTrigger", &HitRegister::OnTrigger);
}

}  // namespace game
