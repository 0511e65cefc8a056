/*
 * Connects joint components to the physics world and builds their Bullet constraints. The setters
 * store a value and call settingsChanged(), which tells the world once activated() has found it.
 * makeConstraint() creates the constraint from a frame on each body, and setFrames() later moves
 * those frames without recreating it. Angles are kept in degrees and converted to radians only
 * where they are handed to Bullet.
 */
#include "engine/physics/joints.h"

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"

namespace engine {

using physics_detail::toBt;

Joint::Joint() = default;

Joint::~Joint() {
  // A joint destroyed while it is still in the world's list has to leave it; a negative index
  // means it is not listed.
  if (physics_ && listIndex_ >= 0) physics_->jointDeactivated(*this);
}

void Joint::activated() {
  physics_ = &PhysicsWorld::of(world());
  physics_->jointActivated(*this);
}

void Joint::deactivated() {
  if (physics_) physics_->jointDeactivated(*this);
}

void Joint::settingsChanged() {
  if (physics_) physics_->jointChanged(*this);
}

RigidBody* Joint::connectedBody() const { return connectedBody_.get(); }
// Dereferences without a check, so the body must already have its Bullet body when a constraint is
// made.
btRigidBody& Joint::bulletBody(RigidBody& b) { return *b.body_; }

void Joint::setConnectedBody(RigidBody* body) {
  connectedBody_ = body;
  settingsChanged();
}
void Joint::setAnchor(const Vec3& anchor) {
  anchor_ = anchor;
  settingsChanged();
}
void Joint::setAxis(const Vec3& axis) {
  axis_ = axis;
  settingsChanged();
}
void Joint::setEnableCollision(bool enable) {
  enableCollision_ = enable;
  settingsChanged();
}

// The result must not be parallel to the axis. For a unit axis, 0.9 is about 26 degrees from y:
// the default (1, 0, 0) gets y, while (0, 1, 0) gets z.
Vec3 Joint::secondaryAxis() const {
  // Any direction across the axis will do for a hinge.
  return std::abs(axis_.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, 1);
}

// ---------------------------------------------------------------------------------------------

void HingeJoint::setLimits(bool use, float minDegrees, float maxDegrees) {
  useLimits_ = use;
  minLimit_ = minDegrees;
  maxLimit_ = maxDegrees;
  settingsChanged();
}

float HingeJoint::angle() const {
  // The cast holds because makeConstraint() below creates nothing but a btHingeConstraint. Before
  // it is built the angle reads 0.
  auto* hinge = static_cast<btHingeConstraint*>(constraint());
  return hinge ? float(hinge->getHingeAngle()) * kRad2Deg : 0.0f;
}

namespace {
// Bullet's hinge turns about the frames' z axis; ours about x. Its frames are ours turned so x
// becomes z.
btTransform hingeFrame(const Vec3& pivot, const Quat& basis) {
  // A quarter turn about y carries z onto x. Multiplying on the right applies it within the
  // joint's own frame, so the pivot stays where it is.
  return physics_detail::toBt(pivot, basis) * btTransform(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
}
}  // namespace

std::unique_ptr<btTypedConstraint> HingeJoint::makeConstraint(RigidBody& own, RigidBody* connected, const Frames& f) {
  const btTransform a = hingeFrame(f.pivotA, f.basisA);
  const btTransform b = hingeFrame(f.pivotB, f.basisB);
  std::unique_ptr<btHingeConstraint> hinge;
  // Without a connected body, Bullet ties the hinge to the world at the body's current pose and
  // frame b goes unused.
  if (connected) hinge = std::make_unique<btHingeConstraint>(bulletBody(own), bulletBody(*connected), a, b);
  else hinge = std::make_unique<btHingeConstraint>(bulletBody(own), a);
  // A Bullet hinge turns freely until setLimit() is called, so unused limits are simply not passed
  // on.
  if (useLimits_) hinge->setLimit(minLimit_ * kDeg2Rad, maxLimit_ * kDeg2Rad);
  return hinge;
}

void HingeJoint::setFrames(const Frames& f) {
  // These frames need the same quarter turn as in makeConstraint(), or the hinge would start
  // turning about another axis.
  if (auto* hinge = static_cast<btHingeConstraint*>(constraint()))
    hinge->setFrames(hingeFrame(f.pivotA, f.basisA), hingeFrame(f.pivotB, f.basisB));
}

// ---------------------------------------------------------------------------------------------

void ConeTwistJoint::setSwingAxis(const Vec3& axis) {
  swingAxis_ = axis;
  settingsChanged();
}

// Takes the twist first, while Bullet wants it last: 20, 40, 30 here reaches setLimit() as 30, 40,
// 20, converted to radians.
void ConeTwistJoint::setLimits(float twistDegrees, float swing1Degrees, float swing2Degrees) {
  twistLimit_ = twistDegrees;
  swing1Limit_ = swing1Degrees;
  swing2Limit_ = swing2Degrees;
  settingsChanged();
}

std::unique_ptr<btTypedConstraint> ConeTwistJoint::makeConstraint(RigidBody& own, RigidBody* connected, const Frames& f) {
  // Bullet's cone-twist already twists about x, so these frames need no turn like the hinge's.
  const btTransform a = physics_detail::toBt(f.pivotA, f.basisA);
  const btTransform b = physics_detail::toBt(f.pivotB, f.basisB);
  std::unique_ptr<btConeTwistConstraint> cone;
  if (connected) cone = std::make_unique<btConeTwistConstraint>(bulletBody(own), bulletBody(*connected), a, b);
  else cone = std::make_unique<btConeTwistConstraint>(bulletBody(own), a);
  // Bullet twists about the frame's x; its swing span 1 turns about z and span 2 about y, and our
  // frames put the swing axis on y.
  cone->setLimit(swing2Limit_ * kDeg2Rad, swing1Limit_ * kDeg2Rad, twistLimit_ * kDeg2Rad);
  return cone;
}

void ConeTwistJoint::setFrames(const Frames& f) {
  if (auto* cone = static_cast<btConeTwistConstraint*>(constraint()))
    cone->setFrames(physics_detail::toBt(f.pivotA, f.basisA), physics_detail::toBt(f.pivotB, f.basisB));
}

}  // namespace engine
