#pragma once
// Joints between the rigid body on the joint's object and a connected body (or the world, when
// there is none): enough for a ragdoll. The anchor and axis are in the joint object's local space;
// the joint is built from the poses the two bodies have when both are first in the world, and
// rebuilt when either comes back after leaving it (deactivated, disabled). A body taken out of the
// simulation does not take its joints apart: they stop holding while either end is out, and hold
// again, with the frames they were built with, once both are back. The anchor on each body scales
// with that body's object: a ragdoll grown or shrunk after its joints were built (a boss that
// shrinks as it is hit) still holds together at its new size. Connected bodies do not collide
// with each other unless `enableCollision` is set.
#include <memory>

#include "engine/platform/math.h"
#include "engine/scene/component.h"

class btRigidBody;
class btTypedConstraint;

namespace engine {

class PhysicsWorld;
class RigidBody;
namespace physics_detail {
struct Registration;
}

class Joint : public Component {
 public:
  Joint();
  ~Joint() override;

  RigidBody* connectedBody() const;
  void setConnectedBody(RigidBody* body);
  const Vec3& anchor() const { return anchor_; }
  void setAnchor(const Vec3& anchor);
  const Vec3& axis() const { return axis_; }
  void setAxis(const Vec3& axis);
  bool enableCollision() const { return enableCollision_; }
  void setEnableCollision(bool enable);
  // The joint is in the world and holding its bodies.
  bool isBuilt() const { return holding_; }

  void activated() override;
  void deactivated() override;

 protected:
  // Frames of the joint in each body's frame: origin at the anchor, x along the axis, y along `up`.
  struct Frames {
    Vec3 pivotA, pivotB;
    Quat basisA, basisB;
  };
  virtual std::unique_ptr<btTypedConstraint> makeConstraint(RigidBody& own, RigidBody* connected, const Frames& frames) = 0;
  // Moves the built constraint's frames (the bodies' scale changed).
  virtual void setFrames(const Frames& frames) = 0;
  // A second direction, perpendicular to the axis, that fixes the frames' y (cone-twist swing).
  virtual Vec3 secondaryAxis() const;
  void settingsChanged();
  btTypedConstraint* constraint() const { return constraint_.get(); }
  static btRigidBody& bulletBody(RigidBody& b);

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::Registration;

  Ref<RigidBody> connectedBody_;
  Vec3 anchor_{0.0f};
  Vec3 axis_{1, 0, 0};
  bool enableCollision_ = false;

  // Kept by the physics world.
  PhysicsWorld* physics_ = nullptr;
  std::unique_ptr<btTypedConstraint> constraint_;
  RigidBody* builtOwn_ = nullptr;
  RigidBody* builtConnected_ = nullptr;
  Frames frames_{};
  // The bodies' lossy scales that frames_ fit; the pivots scale with them.
  Vec3 scaleA_{1.0f}, scaleB_{1.0f};
  int listIndex_ = -1;
  bool queued_ = false;
  bool holding_ = false;  // the constraint is in Bullet: both bodies are in the simulation
};

// Turns about one axis; with limits, between minLimit and maxLimit degrees from where it was built.
class HingeJoint : public Joint {
 public:
  bool useLimits() const { return useLimits_; }
  float minLimit() const { return minLimit_; }
  float maxLimit() const { return maxLimit_; }
  void setLimits(bool use, float minDegrees, float maxDegrees);
  // The current angle in degrees, 0 where it was built.
  float angle() const;

 protected:
  std::unique_ptr<btTypedConstraint> makeConstraint(RigidBody& own, RigidBody* connected, const Frames& frames) override;
  void setFrames(const Frames& frames) override;

 private:
  friend struct physics_detail::Registration;
  bool useLimits_ = false;
  float minLimit_ = -45;
  float maxLimit_ = 45;
};

// A ball joint with its swing held inside a cone and its twist about the axis limited: shoulders,
// hips, necks. `swingAxis` (perpendicular to `axis`) is the axis swing1Limit turns about; swing2Limit
// turns about the third axis. Limits are in degrees, each the same either way.
class ConeTwistJoint : public Joint {
 public:
  const Vec3& swingAxis() const { return swingAxis_; }
  void setSwingAxis(const Vec3& axis);
  float twistLimit() const { return twistLimit_; }
  float swing1Limit() const { return swing1Limit_; }
  float swing2Limit() const { return swing2Limit_; }
  void setLimits(float twistDegrees, float swing1Degrees, float swing2Degrees);

 protected:
  std::unique_ptr<btTypedConstraint> makeConstraint(RigidBody& own, RigidBody* connected, const Frames& frames) override;
  void setFrames(const Frames& frames) override;
  Vec3 secondaryAxis() const override { return swingAxis_; }

 private:
  friend struct physics_detail::Registration;
  Vec3 swingAxis_{0, 1, 0};
  float twistLimit_ = 20;
  float swing1Limit_ = 40;
  float swing2Limit_ = 40;
};

}  // namespace engine
