// Each step's sync and write-back: before it, Bullet is brought up to what the game moved, scaled
// or moved to another layer; after it, awake dynamic bodies write their poses back.
#include "engine/physics/physics_world.h"

#include "engine/physics/bullet_math.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"

namespace engine {

using namespace physics_detail;

void PhysicsWorld::syncTransforms() {
  flush();
  if (bodies_.unsorted()) bodies_.sort();
  for (RigidBody* b : bodies_.simulated()) syncBody(*b);
  for (Collider* c : standalone_) {
    switch (c->proxy_.kind) {
      case ProxyKind::Static: syncStatic(*c); break;
      case ProxyKind::BodyTrigger: syncBodyTrigger(*c); break;
      case ProxyKind::Mover: syncMover(static_cast<CharacterMover&>(*c)); break;
      case ProxyKind::Body: break;
    }
  }
  // Scale changes found above rebuild their shapes now.
  flush();
  checkInvariants();
}

bool PhysicsWorld::scaleChanged(Collider& c) {
  const Vec3 s = absScale(c.transform().lossyScale());
  const Vec3 d = glm::abs(s - c.shapeScale_);
  if (d.x + d.y + d.z < 1e-6f) return false;
  colliderChanged(c);
  return true;
}

void PhysicsWorld::followLayer(Collider& c) {
  const int layer = c.object().layer();
  if (layer == c.layer_ && c.matrixVersion_ == matrixVersion_) return;
  c.layer_ = layer;
  c.matrixVersion_ = matrixVersion_;
  btCollisionObject& o = *c.object_;
  if (!o.getBroadphaseHandle()) return;
  // New pairs need a fresh start in the broadphase: take the object out and put it back.
  const int state = o.getActivationState();
  dynamics_->removeCollisionObject(&o);
  dynamics_->addCollisionObject(&o, groupOf(layer), maskOf(layer));
  o.forceActivationState(state);
}

void PhysicsWorld::syncBody(RigidBody& b) {
  btRigidBody& rb = *b.body_;
  if (b.object().layer() != b.layer_ || b.matrixVersion_ != matrixVersion_) readdBody(b);

  const Mat4& m = b.transform().localToWorld();
  if (m != b.synced_) {
    b.synced_ = m;
    for (Collider* c : b.colliders_) scaleChanged(*c);
    for (Collider* c : b.triggers_) scaleChanged(*c);
    fitJointsToScale(b);
    const btTransform pose = rigidPose(b.transform());
    rb.setWorldTransform(pose);
    if (b.worldKinematic()) {
      // Bullet takes the kinematic velocity from the interpolation pose to this one.
      rb.forceActivationState(ACTIVE_TAG);
    } else {
      rb.setInterpolationWorldTransform(pose);
      rb.activate(true);
    }
    // A body with no collider in it (an enemy's ragdoll, its colliders off until the knock-out,
    // moved by the animation every step) has no bounds to bring up to date.
    if (b.compound_->getNumChildShapes() > 0) dynamics_->updateSingleAabb(&rb);
  } else if (b.worldKinematic() && rb.getActivationState() == ACTIVE_TAG && rb.getLinearVelocity().isZero() &&
             rb.getAngularVelocity().isZero()) {
    // Still, and its velocity has been brought to zero by a step without motion: let it sleep, so
    // frozen ragdolls cost nothing and do not keep their neighbours awake.
    rb.forceActivationState(ISLAND_SLEEPING);
  }

  if (b.offsetColliders_ > 0) {
    bool changed = false;
    for (Collider* c : b.colliders_) {
      if (&c->object() == &b.object()) continue;
      if (offsetMoved(*c, b)) {
        b.compound_->updateChildTransform(c->childIndex_, toBt(c->offsetPosition_, c->offsetRotation_), false);
        changed = true;
      }
    }
    if (changed) {
      b.compound_->recalculateLocalAabb();
      dynamics_->updateSingleAabb(&rb);
    }
  }
  for (Collider* c : b.triggers_)
    if (&c->object() != &b.object()) offsetMoved(*c, b);

  b.preStepVelocity_ = toGlm(rb.getLinearVelocity());
}

void PhysicsWorld::syncStatic(Collider& c) {
  btCollisionObject& o = *c.object_;
  followLayer(c);
  const Mat4& m = c.transform().localToWorld();
  if (m != c.synced_) {
    c.synced_ = m;
    if (scaleChanged(c)) return;
    const btTransform pose = toBt(c.transform().transformPoint(c.center_), c.transform().rotation());
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    wakeStatic(c);
    dynamics_->updateSingleAabb(&o);
  } else if (c.awakeSteps_ > 0 && --c.awakeSteps_ == 0) {
    o.setCollisionFlags((o.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT) | btCollisionObject::CF_STATIC_OBJECT);
    o.forceActivationState(ISLAND_SLEEPING);
    c.moving_ = false;
  }
}

void PhysicsWorld::syncBodyTrigger(Collider& c) {
  btCollisionObject& o = *c.object_;
  followLayer(c);
  const btRigidBody& rb = *c.body_->body_;
  const bool awake = rb.isActive();
  if (awake || c.moving_ != awake) {
    const btTransform pose = rb.getWorldTransform() * toBt(c.offsetPosition_, c.offsetRotation_);
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    o.forceActivationState(awake ? ACTIVE_TAG : ISLAND_SLEEPING);
    dynamics_->updateSingleAabb(&o);
    c.moving_ = awake;
  }
}

void PhysicsWorld::syncMover(CharacterMover& m) {
  followLayer(m);
  const Mat4& w = m.transform().localToWorld();
  if (w != m.synced_) {
    m.synced_ = w;
    if (scaleChanged(m)) return;
    m.placeCapsule(m.capsuleCentre());
  }
}

void PhysicsWorld::writeBack() {
  for (RigidBody* b : bodies_.simulated()) {
    if (b->worldKinematic()) continue;
    const btRigidBody& rb = *b->body_;
    if (!rb.isActive()) continue;
    const btTransform& t = rb.getWorldTransform();
    Transform& tr = b->transform();
    tr.setPosition(toGlm(t.getOrigin()));
    tr.setRotation(toGlm(t.getRotation()));
    b->synced_ = tr.localToWorld();
  }
}

}  // namespace engine
