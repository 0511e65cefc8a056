#include "game/combat/ragdoll_enabler.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"

namespace game {

namespace {

void setSimulated(engine::Transform* tr, bool simulated) {
  if (!tr) return;
  for (engine::Transform* child : tr->children()) {
    engine::SceneObject& o = child->object();
    engine::RigidBody* rb = o.getComponent<engine::RigidBody>();
    // Out first, so switching the rest off disturbs nothing in the world; back in last, so the
    // body comes back dynamic, and the knock-out's push that follows acts on it.
    if (rb && !simulated) rb->setSimulated(false);
    if (rb) rb->setIsKinematic(!simulated);
    if (engine::Collider* collider = o.getComponent<engine::Collider>()) collider->setEnabled(simulated);
    if (rb && simulated) rb->setSimulated(true);
    setSimulated(child, simulated);
  }
}

}  // namespace

void RagdollEnabler::firstFrame() { DisableChildRbs(&transform()); }

void RagdollEnabler::Enable() { EnableChildRbs(&transform()); }

void RagdollEnabler::DisableChildRbs(engine::Transform* tr) { setSimulated(tr, false); }

void RagdollEnabler::EnableChildRbs(engine::Transform* tr) { setSimulated(tr, true); }

}  // namespace game
