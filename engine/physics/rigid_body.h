#pragma once
// A rigid body: Bullet integrates it, our transforms follow. Its shape is the compound of the solid
// colliders at or below its object that have no nearer body; its centre of mass is the object's
// origin. A kinematic body is moved by its transform (Bullet derives its velocity from the motion,
// so it pushes dynamic bodies properly); a dynamic body writes its pose back to the transform after
// every step, and moving its transform by hand teleports it.
//
// A body can be taken out of the simulation while its object stays active (an enemy's ragdoll
// until the knock-out, a prop parked off screen): out, it costs the physics world nothing. Bullet
// does not hold it, so nothing touches it (its contacts and trigger overlaps end at the next
// report), gravity and forces do not move it, ray casts and mover sweeps miss it, its trigger
// colliders report nothing and its joints stop holding; its transform belongs to whoever moves
// it. Its colliders still belong to it: they do not fall to a body further up, nor turn static.
// The switch takes effect at once, both ways. Back in, the body starts at its object's world
// transform as it is then, at rest, and a velocity, force or impulse given after that in the same
// frame acts on it; its joints hold again, with the frames they were built with, once the bodies
// at both ends are back.
#include <memory>
#include <vector>

#include "engine/physics/body_set.h"
#include "engine/physics/physics_proxy.h"
#include "engine/platform/math.h"
#include "engine/scene/component.h"

class btCompoundShape;
class btRigidBody;

namespace engine {

class Collider;
class Joint;
class PhysicsWorld;
namespace physics_detail {
struct Registration;
}

enum class ForceMode {
  Force,           // over the next step: Δv = F / m · dt
  Impulse,         // at once: Δv = J / m
  VelocityChange,  // at once: Δv = v, whatever the mass
  Acceleration,    // over the next step: Δv = a · dt, whatever the mass
};

class RigidBody : public Component {
 public:
  RigidBody();
  ~RigidBody() override;

  float mass() const { return mass_; }
  void setMass(float mass);
  bool isKinematic() const { return isKinematic_; }
  // Takes effect at the next step; a released body keeps the velocity its motion had.
  void setIsKinematic(bool kinematic);
  bool isSimulated() const { return simulated_; }
  void setSimulated(bool simulated);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool use);
  // Linear drag: with no other force the speed decays as e^(−drag · t).
  float drag() const { return drag_; }
  void setDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float drag);
  bool freezeRotation() const { return freezeRotation_; }
  void setFreezeRotation(bool freeze);

  Vec3 velocity() const;
  void setVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second
  void setAngularVelocity(const Vec3& w);

  // Forces do nothing to a kinematic body, nor to one out of the simulation. Any of them wakes a
  // sleeping one.
  void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  // A push away from `centre`, applied at the body's centre: full strength at the centre, falling
  // off linearly to nothing at `radius` and beyond (a radius of 0 or less reaches everywhere at full
  // strength). The upwards modifier moves the centre down by that much, so the push lifts; a body
  // exactly at the centre is pushed straight up.
  void addExplosionForce(float force, const Vec3& centre, float radius, float upwardsModifier = 0, ForceMode mode = ForceMode::Force);

  void wakeUp();
  void sleep();
  bool isSleeping() const;

  // The solid colliders that make up the body's shape, in compound order.
  const std::vector<Collider*>& colliders() const { return colliders_; }

  void activated() override;
  void deactivated() override;

 private:
  // Whether velocities and forces may act on the body now; first makes a kinematic switch still
  // pending, so they act on the body as it is meant to be.
  bool settleForForces();
  friend class PhysicsWorld;
  friend class Joint;
  friend class physics_detail::BodySet;
  friend struct physics_detail::Registration;

  void applySettings();  // gravity, drag and rotation freeze onto the Bullet body
  void ensureBody();

  bool inWorld() const { return physics_detail::isKnown(state_); }
  bool inSimulation() const { return physics_detail::isSimulated(state_); }
  // Whether Bullet holds it as kinematic now (isKinematic_ is what it is meant to be).
  bool worldKinematic() const { return state_ == physics_detail::BodyState::Kinematic; }

  float mass_ = 1;
  bool isKinematic_ = false;
  bool simulated_ = true;
  bool useGravity_ = true;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool freezeRotation_ = false;

  // Kept by the physics world.
  PhysicsWorld* physics_ = nullptr;
  std::unique_ptr<btCompoundShape> compound_;
  std::unique_ptr<btRigidBody> body_;
  std::vector<Collider*> colliders_;  // solid colliders, by compound child index
  std::vector<Collider*> triggers_;   // trigger colliders that follow the body
  std::vector<Joint*> joints_;        // joints built on this body, holding or not
  physics_detail::Proxy proxy_;
  Mat4 synced_{0.0f};
  Vec3 preStepVelocity_{0.0f};
  float restSpeed_ = 0, restSpin_ = 0;                                   // smoothed speeds, for when it may sleep
  physics_detail::BodyState state_ = physics_detail::BodyState::Absent;  // changed through the world's BodySet
  int listIndex_ = -1;                                                   // in the BodySet's list for its state
  int offsetColliders_ = 0;  // colliders on objects below the body's, whose offsets are checked each step
  int layer_ = -1;
  uint32_t matrixVersion_ = 0;
  bool queued_ = false;
  bool massDirty_ = true;
};

}  // namespace engine
