// Registration of the physics components with the type registry: their names and configured
// fields. Kept out of the components' own files so that the simulation links without the data
// layer (tests build components in code).
#include "engine/data/registry.h"
#include "engine/physics/physics.h"

namespace engine {
namespace physics_detail {

// A collider of no size (or less) has no inside to touch; beyond this the float positions of its
// contacts lose their centimetres.
constexpr double kMaxColliderSize = 100000;

struct Registration {
  // Fields of a base, seen through the derived type the builder registers.
  template <class T, class M, class B>
  static M T::*as(M B::*member) {
    return static_cast<M T::*>(member);
  }

  template <class T>
  static void colliderFields(TypeBuilder<T>& b) {
    b.field("center", as<T>(&Collider::center_)).field("isTrigger", as<T>(&Collider::isTrigger_));
  }

  template <class T>
  static void jointFields(TypeBuilder<T>& b) {
    b.field("connectedBody", as<T>(&Joint::connectedBody_))
        .field("anchor", as<T>(&Joint::anchor_))
        .field("axis", as<T>(&Joint::axis_))
        .field("enableCollision", as<T>(&Joint::enableCollision_));
  }

  static void rigidBody(TypeRegistry& r) {
    r.component<RigidBody>("RigidBody")
        .field("mass", &RigidBody::mass_)
        .field("isKinematic", &RigidBody::isKinematic_)
        .field("useGravity", &RigidBody::useGravity_)
        .field("drag", &RigidBody::drag_)
        .field("angularDrag", &RigidBody::angularDrag_)
        .field("freezeRotation", &RigidBody::freezeRotation_);
  }

  static void boxCollider(TypeRegistry& r) {
    auto b = r.component<BoxCollider>("BoxCollider");
    colliderFields(b);
    b.field("size", &BoxCollider::size_).positive(kMaxColliderSize);
  }

  static void sphereCollider(TypeRegistry& r) {
    auto b = r.component<SphereCollider>("SphereCollider");
    colliderFields(b);
    b.field("radius", &SphereCollider::radius_).positive(kMaxColliderSize);
  }

  static void capsuleCollider(TypeRegistry& r) {
    auto b = r.component<CapsuleCollider>("CapsuleCollider");
    colliderFields(b);
    b.field("radius", &CapsuleCollider::radius_)
        .positive(kMaxColliderSize)
        .field("height", &CapsuleCollider::height_)
        .positive(kMaxColliderSize)
        .field("direction", &CapsuleCollider::direction_);
  }

  static void hingeJoint(TypeRegistry& r) {
    auto b = r.component<HingeJoint>("HingeJoint");
    jointFields(b);
    b.field("useLimits", &HingeJoint::useLimits_).field("minLimit", &HingeJoint::minLimit_).field("maxLimit", &HingeJoint::maxLimit_);
  }

  static void coneTwistJoint(TypeRegistry& r) {
    auto b = r.component<ConeTwistJoint>("ConeTwistJoint");
    jointFields(b);
    b.field("swingAxis", &ConeTwistJoint::swingAxis_)
        .field("twistLimit", &ConeTwistJoint::twistLimit_)
        .field("swing1Limit", &ConeTwistJoint::swing1Limit_)
        .field("swing2Limit", &ConeTwistJoint::swing2Limit_);
  }

  static void characterMover(TypeRegistry& r) {
    r.component<CharacterMover>("CharacterMover")
        .field("center", as<CharacterMover>(&Collider::center_))
        .field("height", &CharacterMover::height_)
        .positive(kMaxColliderSize)
        .field("radius", &CharacterMover::radius_)
        .positive(kMaxColliderSize)
        .field("stepOffset", &CharacterMover::stepOffset_)
        .field("slopeLimit", &CharacterMover::slopeLimit_)
        .field("skinWidth", &CharacterMover::skinWidth_)
        .field("minMoveDistance", &CharacterMover::minMoveDistance_);
  }
};

}  // namespace physics_detail

void registerPhysicsTypes(TypeRegistry& r) {
  // Once per registry: registering again would replace type records that loaded content holds.
  if (r.find("RigidBody")) return;
  using R = physics_detail::Registration;
  R::rigidBody(r);
  R::boxCollider(r);
  R::sphereCollider(r);
  R::capsuleCollider(r);
  R::hingeJoint(r);
  R::coneTwistJoint(r);
  R::characterMover(r);
}

}  // namespace engine
