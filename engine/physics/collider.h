#pragma once
// Colliders: the shapes of the physics world. A collider belongs to the nearest active RigidBody at
// or above its object (its shape joins the body's compound, offset by where the collider sits under
// the body); one with no body is static, and is moved by teleporting it when its transform moves.
// Sizes are in the collider's local space and scale with the transform's lossy scale. The
// component's enabled flag switches the collider in and out of the world.
//
// Trigger colliders do not block anything; they report triggerEnter and triggerLeave instead of
// contacts (see physics_world.h for who is told what).
#include <memory>

#include "engine/physics/physics_proxy.h"
#include "engine/platform/math.h"
#include "engine/scene/component.h"

class btCollisionShape;
class btCollisionObject;

namespace engine {

class PhysicsWorld;
class RigidBody;
class TypeRegistry;
namespace physics_detail {
struct Registration;
}

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void setIsTrigger(bool trigger);
  // Offset of the shape's centre in the collider's local space.
  const Vec3& center() const { return center_; }
  void setCenter(const Vec3& center);
  // The body this collider moves with, or nullptr while it is static (or not in the world).
  RigidBody* attachedBody() const { return body_; }

  void activated() override;
  void deactivated() override;

 protected:
  // The Bullet shape at this lossy scale (absolute values), centred on its own origin; the world
  // places it at `center`.
  virtual std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const = 0;
  // A shape field changed: the world rebuilds the shape before its next step or query.
  void shapeChanged();

 private:
  friend class PhysicsWorld;
  friend class RigidBody;
  friend class CharacterMover;
  friend struct physics_detail::Registration;

  enum class Placement : uint8_t { None, Standalone, Compound };

  Vec3 center_{0.0f};
  bool isTrigger_ = false;

  // Kept by the physics world.
  PhysicsWorld* physics_ = nullptr;
  RigidBody* body_ = nullptr;  // the body it moves with: in its compound, or following it as a trigger
  int childIndex_ = -1;        // position in body_'s compound, or in its trigger list
  int listIndex_ = -1;         // position in the world's list of standalone colliders
  std::unique_ptr<btCollisionShape> shape_;
  std::unique_ptr<btCollisionObject> object_;  // a standalone collider's own collision object
  physics_detail::Proxy proxy_;
  Mat4 synced_{0.0f};          // world matrix when last synced
  Vec3 shapeScale_{0.0f};      // the scale shape_ was built for
  Vec3 offsetPosition_{0.0f};  // pose in the body's frame (compound children and body triggers)
  Quat offsetRotation_{1, 0, 0, 0};
  Mat4 chain_{0.0f};  // the local poses from the body down to this object, when the offset was taken
  int layer_ = -1;
  uint32_t matrixVersion_ = 0;
  Placement placement_ = Placement::None;
  bool queued_ = false;
  bool shapeDirty_ = true;
  bool moving_ = false;     // a static collider flagged kinematic (new or moved) for a step or two
  uint8_t awakeSteps_ = 0;  // syncs left before it goes back to sleep
  bool mover_ = false;      // this is a CharacterMover
};

// A box of `size` (full lengths along the local axes).
class BoxCollider : public Collider {
 public:
  const Vec3& size() const { return size_; }
  void setSize(const Vec3& size);

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;

 private:
  friend struct physics_detail::Registration;
  Vec3 size_{1.0f};
};

// A sphere; the largest scale axis scales its radius.
class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float radius);

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;

 private:
  friend struct physics_detail::Registration;
  float radius_ = 0.5f;
};

// A capsule along a local axis (`direction` 0, 1, 2 = x, y, z); `height` is the full length, caps
// included, and never less than the diameter.
class CapsuleCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float radius);
  float height() const { return height_; }
  void setHeight(float height);
  int direction() const { return direction_; }
  void setDirection(int axis);

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;

 private:
  friend struct physics_detail::Registration;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace engine
