/*
 * Passes a collider's activation and setting changes on to its PhysicsWorld, and builds the Bullet
 * shape for each kind of collider. activated() looks up the world; from then on the setters store
 * a value and report it through shapeChanged(). The makeShape() overrides turn local sizes and a
 * scale into a Bullet shape, with a small floor so that none collapses to zero size.
 */
#include "engine/physics/collider.h"

#include <algorithm>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"

namespace engine {

Collider::Collider() = default;

Collider::~Collider() {
  // Covers destruction while the world still has the collider placed; with Placement::None there
  // is nothing to take out.
  if (physics_ && placement_ != Placement::None) physics_->colliderDeactivated(*this);
}

void Collider::activated() {
  physics_ = &PhysicsWorld::of(world());
  physics_->colliderActivated(*this);
}

void Collider::deactivated() {
  if (physics_) physics_->colliderDeactivated(*this);
}

void Collider::shapeChanged() {
  // Before the first activation there is no world to tell, so only the flag is left.
  if (physics_) physics_->colliderChanged(*this);
  else shapeDirty_ = true;
}

void Collider::setIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  shapeChanged();
}

void Collider::setCenter(const Vec3& center) {
  center_ = center;
  shapeChanged();
}

// ---------------------------------------------------------------------------------------------

void BoxCollider::setSize(const Vec3& size) {
  size_ = size;
  shapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::makeShape(const Vec3& scale) const {
  // Bullet takes half lengths: size 2 at scale 1 gives 1, and size 0 gives the floor of 0.0001.
  const Vec3 half = glm::max(physics_detail::absScale(size_) * scale * 0.5f, Vec3(1e-4f));
  auto box = std::make_unique<btBoxShape>(physics_detail::toBt(half));
  // Bullet's box margin lies inside the box; a small box keeps a margin in proportion.
  box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
  return box;
}

void SphereCollider::setRadius(float radius) {
  radius_ = radius;
  shapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::makeShape(const Vec3& scale) const {
  const float s = std::max({scale.x, scale.y, scale.z});
  return std::make_unique<btSphereShape>(std::max(std::abs(radius_) * s, 1e-4f));
}

void CapsuleCollider::setRadius(float radius) {
  radius_ = radius;
  shapeChanged();
}
void CapsuleCollider::setHeight(float height) {
  height_ = height;
  shapeChanged();
}
void CapsuleCollider::setDirection(int axis) {
  direction_ = std::clamp(axis, 0, 2);
  shapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::makeShape(const Vec3& scale) const {
  const int a = std::clamp(direction_, 0, 2);
  const float along = scale[a];
  const float across = std::max(scale[(a + 1) % 3], scale[(a + 2) % 3]);
  const float r = std::max(std::abs(radius_) * across, 1e-4f);
  // Bullet wants only the length between the caps: height 2 with radius 0.5 leaves 1. A height
  // below the diameter leaves 0, a sphere.
  const float cylinder = std::max(std::abs(height_) * along - 2 * r, 0.0f);
  switch (a) {
    case 0: return std::make_unique<btCapsuleShapeX>(r, cylinder);
    case 2: return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    default: return std::make_unique<btCapsuleShape>(r, cylinder);
  }
}

}  // namespace engine
