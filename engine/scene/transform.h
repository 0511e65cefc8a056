#pragma once
// Position, rotation and scale of a scene object, local to its parent, and the parent-child tree.
// World values are derived from the chain of parents and cached until something above changes.
#include <vector>

#include "engine/platform/math.h"

namespace engine {

class SceneObject;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& object() const { return *owner_; }

  // Local space.
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  // All three at once, as an animation pose is written: one walk of the subtree, and none when the
  // pose is the one already held (a bone no clip moves, a held frame).
  void setLocalPose(const Vec3& p, const Quat& q, const Vec3& s);
  Vec3 localEulerAngles() const { return toEulerDegrees(localRotation_); }
  void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(eulerDegrees(degrees)); }

  // World space.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return toEulerDegrees(rotation()); }
  // The world scale as far as a scale can be read from a matrix that may also shear.
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  void setEulerAngles(const Vec3& degrees) { setRotation(eulerDegrees(degrees)); }
  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }

  Vec3 forward() const { return forwardOf(rotation()); }
  Vec3 right() const { return rightOf(rotation()); }
  Vec3 up() const { return upOf(rotation()); }
  // Turns the object so its forward points along `direction`, keeping world up as up.
  void face(const Vec3& direction, const Vec3& worldUp = Vec3(0, 1, 0));
  void lookAt(const Vec3& worldPoint, const Vec3& worldUp = Vec3(0, 1, 0)) { face(worldPoint - position(), worldUp); }
  void translate(const Vec3& worldOffset) { setPosition(position() + worldOffset); }
  // Rotation composed on the right, that is about the object's own axes.
  void rotateLocal(const Quat& q) { setLocalRotation(localRotation_ * q); }

  Vec3 transformPoint(const Vec3& local) const;
  Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }

  // Hierarchy.
  Transform* parent() const { return parent_; }
  Transform& root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* child(int index) const;  // nullptr when out of range
  const std::vector<Transform*>& children() const { return children_; }
  int siblingIndex() const;
  void setSiblingIndex(int index);
  // Moves under a new parent (nullptr: a root of the same scene). With keepWorld the world pose is
  // kept and the local one recomputed; otherwise the local values stay as they are.
  void setParent(Transform* parent, bool keepWorld = true);
  bool isChildOf(const Transform& ancestor) const;
  // A descendant by a slash-separated path of names, such as "Canvas/Loading".
  Transform* find(const char* path) const;

 private:
  friend class SceneObject;
  friend class Scene;
  friend class World;
  void markDirty();
  void detachFromParent();

  SceneObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1.0f};
  mutable Mat4 world_{1.0f};
  mutable bool dirty_ = true;
};

}  // namespace engine
