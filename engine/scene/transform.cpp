/*
 * Turns local poses into world values on demand and keeps the parent-child tree consistent.
 * Setters store the local value and mark the subtree dirty; the matrix is rebuilt at the next
 * read, pulling the parents up to date on the way. A clean transform therefore has clean
 * ancestors, which lets the dirty walk stop early. World setters convert into the parent's space
 * and end in the local ones. Reparenting ties both halves together, then has the owning object
 * refresh its activation.
 */
#include "engine/scene/transform.h"

#include <algorithm>
#include <string_view>

#include "engine/scene/scene.h"

namespace engine {

void Transform::markDirty() {
  if (dirty_) return;  // the subtree below is dirty already
  dirty_ = true;
  for (Transform* c : children_) c->markDirty();
}

void Transform::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  dirty_ = false;  // force the walk: children may be clean
  markDirty();
}
void Transform::setLocalRotation(const Quat& q) {
  // Kept at unit length, because the matrix cast and the chain of products in rotation() expect a
  // pure rotation.
  localRotation_ = glm::normalize(q);
  dirty_ = false;
  markDirty();
}
void Transform::setLocalScale(const Vec3& s) {
  localScale_ = s;
  dirty_ = false;
  markDirty();
}

void Transform::setLocalPose(const Vec3& p, const Quat& q, const Vec3& s) {
  // Normalized before the comparison, since the stored rotation is normalized too; a scaled input
  // would otherwise not match the pose it produced.
  const Quat n = glm::normalize(q);
  // The cached world matrix is what the same local values would give again.
  if (p == localPosition_ && n == localRotation_ && s == localScale_) return;
  localPosition_ = p;
  localRotation_ = n;
  localScale_ = s;
  dirty_ = false;
  markDirty();
}

const Mat4& Transform::localToWorld() const {
  if (dirty_) {
    // Applied right to left: scale, rotate, then move. With scale 2, no rotation and position
    // (5,0,0), the local point (1,0,0) lands at (7,0,0).
    Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1.0f), localScale_);
    world_ = parent_ ? parent_->localToWorld() * local : local;
    dirty_ = false;
  }
  return world_;
}

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  return Vec3(localToWorld()[3]);
}

Quat Transform::rotation() const {
  Quat q = localRotation_;
  // Each ancestor goes on the left, so the root's turn is applied last. Scales and the cached
  // matrix play no part.
  for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

Vec3 Transform::lossyScale() const {
  // Rotate the world matrix back by the world rotation; what remains on the diagonal is the scale.
  const glm::mat3 m = glm::mat3(localToWorld());
  // With scale (2,3,1) turned 90 degrees about z, the first two columns are (0,2,0) and (-3,0,0);
  // turning back gives (2,0,0) and (0,3,0), so the diagonal reads 2, 3, 1. A mirrored axis keeps
  // its minus sign, which column lengths would lose.
  const glm::mat3 unrotated = glm::mat3_cast(glm::inverse(rotation())) * m;
  return Vec3(unrotated[0][0], unrotated[1][1], unrotated[2][2]);
}

void Transform::setPosition(const Vec3& p) {
  if (!parent_) {
    setLocalPosition(p);
    return;
  }
  setLocalPosition(Vec3(parent_->worldToLocal() * Vec4(p, 1.0f)));
}

void Transform::setRotation(const Quat& q) { setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q); }

void Transform::face(const Vec3& direction, const Vec3& worldUp) {
  // A direction this short has no usable heading, so the rotation stays as it is. This covers
  // lookAt with the object's own position.
  if (glm::length(direction) < 1e-6f) return;
  setRotation(lookRotation(direction, worldUp));
}

Vec3 Transform::transformPoint(const Vec3& local) const { return Vec3(localToWorld() * Vec4(local, 1.0f)); }

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int Transform::siblingIndex() const {
  // Generic because children are listed as transforms but scene roots as objects.
  auto indexIn = [](const auto& list, const auto* item) {
    auto it = std::find(list.begin(), list.end(), item);
    return it == list.end() ? 0 : static_cast<int>(it - list.begin());
  };
  return parent_ ? indexIn(parent_->children_, this) : indexIn(owner_->scene().roots(), owner_);
}

void Transform::setSiblingIndex(int index) {
  auto move = [index](auto& list, auto* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    // The index counts positions after the removal: moving A to 1 in [A,B,C] gives [B,A,C].
    // Out-of-range values go to the nearest end.
    const int clamped = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + clamped, item);
  };
  if (parent_) move(parent_->children_, this);
  else move(owner_->scene().roots_, owner_);
}

// Leaves the transform in neither a child list nor the roots, so the caller must file it again or
// free it. The child branch relies on being listed under its parent.
void Transform::detachFromParent() {
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::find(list.begin(), list.end(), this));
    parent_ = nullptr;
  } else {
    owner_->scene().removeRoot(*owner_);
  }
}

void Transform::setParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  // A parent inside our own subtree would make a loop.
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) return;
  // Read while the old parent is still linked, since all three values depend on it.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  detachFromParent();
  parent_ = parent;
  if (parent) parent->children_.push_back(this);
  else owner_->scene().addRoot(*owner_);
  if (keepWorld) {
    dirty_ = false;
    markDirty();
    setRotation(worldRot);
    setPosition(worldPos);
    // The local scale is the quotient: world 6 under a parent of 2 becomes 3. An axis where the
    // parent's scale is 0 takes the world value undivided.
    const Vec3 ps = parent ? parent->lossyScale() : Vec3(1.0f);
    setLocalScale(Vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x, ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                       ps.z != 0 ? worldScale.z / ps.z : worldScale.z));
  } else {
    dirty_ = false;
    markDirty();
  }
  // Last, so lifecycle hooks run by the new ancestors' active state already see the final parent
  // and pose.
  owner_->refreshActivation();
}

// Starts at this transform, so it counts as a child of itself.
bool Transform::isChildOf(const Transform& ancestor) const {
  for (const Transform* p = this; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

// An empty path gives this transform. The first child with a matching name is taken without trying
// later namesakes.
Transform* Transform::find(const char* path) const {
  std::string_view rest(path);
  const Transform* at = this;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : at->children_)
      if (c->owner_->name() == name) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

}  // namespace engine
