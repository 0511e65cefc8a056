#pragma once
// Relays from the physics world to wired events: objects of chosen layers entering or leaving a
// trigger volume, or starting to touch a solid collider. The layer mask is read at each event, so
// a change to the variable applies from the next one.
#include "engine/data/wired_event.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/scene/component.h"
#include "game/core/variables.h"

namespace engine {
class TypeRegistry;
}

namespace game {

// On an object with a trigger collider. Hands the entering or leaving collider's object on.
class EventTriggerCollider : public engine::Component {
 public:
  void triggerEnter(engine::Collider& other) override;
  void triggerLeave(engine::Collider& other) override;

  engine::WiredEvent<engine::SceneObject*> OnEnter;
  engine::WiredEvent<engine::SceneObject*> OnExit;
  Quellan::LayerMaskSO* _observedLayers = nullptr;

 private:
  bool _reportedMissing = false;
};

// On an object with a solid collider. Fires once when a contact begins, not while it lasts.
class HitRegister : public engine::Component {
 public:
  void contactBegin(const engine::Contact& contact) override;

  engine::WiredEvent<> OnTrigger;

 private:
  Quellan::LayerMaskSO* _observedLayers = nullptr;
  bool _reportedMissing = false;

  friend void registerPhysicsRelayTypes(engine::TypeRegistry&);
};

// Registers both; registerCoreTypes calls it.
void registerPhysicsRelayTypes(engine::TypeRegistry& registry);

}  // namespace game
