/*
 * Holds the settings of one rigid body and carries them to the Bullet object behind it, which is
 * created once, on request. Most setters store a field first, so a value set before the Bullet
 * body exists is kept and applied later. Drag, gravity and rotation lock go to Bullet at once,
 * while mass and kinematic changes are handed to the physics world. Every velocity, force and
 * torque call first passes settleForForces(), which makes a pending kinematic switch take effect
 * or drops the call.
 */
#include "engine/physics/rigid_body.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"

namespace engine {

using physics_detail::toBt;
using physics_detail::toGlm;

RigidBody::RigidBody() = default;

RigidBody::~RigidBody() {
  if (physics_ && inWorld()) physics_->bodyDeactivated(*this);
}

void RigidBody::ensureBody() {
  if (body_) return;
  compound_ = std::make_unique<btCompoundShape>();
  // The mass floor matters because Bullet takes a mass of zero to mean a static body. There is no
  // motion state, so poses have to be copied to and from the body explicitly.
  btRigidBody::btRigidBodyConstructionInfo info(std::max(mass_, 1e-4f), nullptr, compound_.get(), btVector3(1, 1, 1));
  body_ = std::make_unique<btRigidBody>(info);
}

void RigidBody::activated() {
  physics_ = &PhysicsWorld::of(world());
  physics_->bodyActivated(*this);
}

void RigidBody::deactivated() {
  if (physics_) physics_->bodyDeactivated(*this);
}

void RigidBody::applySettings() {
  if (!body_) return;
  btRigidBody& rb = *body_;
  const bool gravity = useGravity_ && !isKinematic_;
  if (gravity) {
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(toBt(physics_ ? physics_->gravity() : Vec3(0, -9.81f, 0)));
  } else {
    // Without this flag Bullet writes the world's gravity over the zero set below when the body is
    // added.
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
  // Bullet's damping is the fraction of velocity lost per second; this makes drag a decay rate.
  rb.setDamping(1 - std::exp(-std::max(drag_, 0.0f)), 1 - std::exp(-std::max(angularDrag_, 0.0f)));
  // A zero factor cancels later torques but leaves existing spin alone, so that is cleared
  // separately.
  rb.setAngularFactor(freezeRotation_ ? 0 : 1);
  if (freezeRotation_) rb.setAngularVelocity(btVector3(0, 0, 0));
  // Bullet's default thresholds (0.8 m/s, 1 rad/s) put slow slides and rolls to sleep while they
  // still visibly move; these only catch bodies that have really settled.
  rb.setSleepingThresholds(0.25f, 0.25f);
}

void RigidBody::setMass(float mass) {
  mass_ = mass;
  if (physics_) physics_->bodyChanged(*this);
}
void RigidBody::setIsKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  isKinematic_ = kinematic;
  if (physics_) physics_->bodyChanged(*this);
}
void RigidBody::setUseGravity(bool use) {
  useGravity_ = use;
  applySettings();
}
// Negative drag counts as 0. A drag of 1 becomes a damping of about 0.63, leaving a coasting body
// some 37% of its speed after one second.
void RigidBody::setDrag(float drag) {
  drag_ = drag;
  applySettings();
}
void RigidBody::setAngularDrag(float drag) {
  angularDrag_ = drag;
  applySettings();
}
void RigidBody::setFreezeRotation(bool freeze) {
  freezeRotation_ = freeze;
  applySettings();
}

Vec3 RigidBody::velocity() const { return body_ ? toGlm(body_->getLinearVelocity()) : Vec3(0.0f); }
Vec3 RigidBody::angularVelocity() const { return body_ ? toGlm(body_->getAngularVelocity()) : Vec3(0.0f); }

void RigidBody::setSimulated(bool simulated) {
  if (simulated == simulated_) return;
  simulated_ = simulated;
  // A body the world does not know yet goes in or stays out when it arrives.
  if (!physics_ || !inWorld()) return;
  if (simulated) physics_->enterSimulation(*this, true);
  else physics_->leaveSimulation(*this);
}

// A body released (or frozen) this frame is still in the world as it was until the next step;
// a velocity or force given now must act on the body as it is meant to be, so the switch is made
// at once.
bool RigidBody::settleForForces() {
  // On false the callers drop the request; nothing is stored for later.
  if (!body_ || !simulated_) return false;
  if (physics_ && inSimulation() && worldKinematic() != isKinematic_) physics_->readdBody(*this);
  return !isKinematic_;
}

void RigidBody::setVelocity(const Vec3& v) {
  if (!settleForForces()) return;
  body_->setLinearVelocity(toBt(v));
  body_->activate(true);
}

void RigidBody::setAngularVelocity(const Vec3& w) {
  if (!settleForForces()) return;
  body_->setAngularVelocity(toBt(w));
  body_->activate(true);
}

void RigidBody::addForce(const Vec3& force, ForceMode mode) {
  if (!settleForForces()) return;
  btRigidBody& rb = *body_;
  const btVector3 f = toBt(force);
  const btScalar m = std::max(mass_, 1e-4f);
  // Force and Acceleration add up until the next step integrates them; Impulse and VelocityChange
  // alter the velocity immediately. On a mass of 2, an Impulse of 6 adds 3 m/s and a
  // VelocityChange of 6 adds 6.
  switch (mode) {
    case ForceMode::Force: rb.applyCentralForce(f); break;
    case ForceMode::Acceleration: rb.applyCentralForce(f * m); break;
    case ForceMode::Impulse: rb.applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + f * rb.getLinearFactor()); break;
  }
  rb.activate(true);
}

void RigidBody::addTorque(const Vec3& torque, ForceMode mode) {
  if (!settleForForces()) return;
  btRigidBody& rb = *body_;
  const btVector3 t = toBt(torque);
  switch (mode) {
    case ForceMode::Force: rb.applyTorque(t); break;
    case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
    case ForceMode::Acceleration:
    case ForceMode::VelocityChange: {
      // Whatever the inertia: an angular acceleration, or a change of angular velocity.
      const btVector3 w = t * rb.getAngularFactor();
      // Inverting the inverse inertia gives the world-space inertia, so the torque below yields
      // the angular acceleration w.
      if (mode == ForceMode::VelocityChange) rb.setAngularVelocity(rb.getAngularVelocity() + w);
      else rb.applyTorque(rb.getInvInertiaTensorWorld().inverse() * w);
      break;
    }
  }
  rb.activate(true);
}

void RigidBody::addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
  if (!settleForForces()) return;
  btRigidBody& rb = *body_;
  // Bullet wants the offset from the centre of mass in world axes; a zero offset produces no spin.
  const btVector3 rel = toBt(worldPoint) - rb.getCenterOfMassPosition();
  const btScalar m = std::max(mass_, 1e-4f);
  const btVector3 f = toBt(force);
  switch (mode) {
    case ForceMode::Force: rb.applyForce(f, rel); break;
    case ForceMode::Acceleration: rb.applyForce(f * m, rel); break;
    case ForceMode::Impulse: rb.applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: rb.applyImpulse(f * m, rel); break;
  }
  rb.activate(true);
}

void RigidBody::addExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier, ForceMode mode) {
  if (!settleForForces()) return;
  // Lowering the origin tilts the push upwards, and also lengthens the distance used for the
  // radius test and falloff.
  const Vec3 origin = centre - Vec3(0, upwardsModifier, 0);
  const Vec3 d = toGlm(body_->getCenterOfMassPosition()) - origin;
  const float distance = glm::length(d);
  if (radius > 0 && distance >= radius) return;
  // Falloff is linear: at distance 4 of radius 10 the factor is 0.6. A radius of zero or less
  // means full force at any distance.
  const float falloff = radius > 0 ? 1 - distance / radius : 1;
  // A body right at the origin has no direction, so it goes straight up instead of dividing by
  // zero.
  const Vec3 dir = distance > 1e-6f ? d / distance : Vec3(0, 1, 0);
  addForce(dir * (force * falloff), mode);
}

void RigidBody::wakeUp() {
  if (body_ && simulated_) body_->activate(true);
}

void RigidBody::sleep() {
  if (body_ && simulated_ && !isKinematic_) {
    // Velocities are cleared first so that the body does not resume its old motion when woken.
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->forceActivationState(ISLAND_SLEEPING);
  }
}

bool RigidBody::isSleeping() const { return body_ && !body_->isActive(); }

}  // namespace engine
