#include "engine/physics/character_mover.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace engine {

using namespace physics_detail;

namespace {

// How far short of a hit each sweep stops. Bullet's sweeps report a hit once the shapes are within
// a millimetre; stopping a little before that keeps the next sweep from starting in contact.
constexpr float kContactOffset = 0.002f;
constexpr int kSlideIterations = 5;
const Vec3 kUp(0, 1, 0);

// The capsule's radius and half the distance between its cap centres at a lossy scale.
void capsuleDims(float radius, float height, const Vec3& scale, float& r, float& halfSegment) {
  r = std::max(std::abs(radius) * std::max(scale.x, scale.z), 1e-3f);
  const float h = std::max(std::abs(height) * scale.y, 2 * r);
  halfSegment = 0.5f * h - r;
}

}  // namespace

// What the mover's sweeps, probes and rays may touch: solid colliders on layers its own layer
// collides with, other than itself and what hangs below its object.
struct MoverFilter {
  const CharacterMover& mover;
  const btCollisionObject* self;
  const btCollisionObject* probe;
  uint32_t mask;

  bool blocks(const btBroadphaseProxy* proxy) const {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self || o == probe) return false;
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & mask)) return false;
    const Proxy* p = static_cast<const Proxy*>(o->getUserPointer());
    if (!p || p->trigger) return false;
    const SceneObject& other = p->collider ? p->collider->object() : p->body->object();
    return !other.transform().isChildOf(mover.transform());
  }
};

struct CharacterMover::Sweep {
  float fraction = 1;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  const btCollisionObject* object = nullptr;
  int childIndex = -1;
};

struct CharacterMover::Hit {
  Ref<Collider> collider;
  MoverHit hit;
};

namespace {

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  const MoverFilter& filter;
  btVector3 dir;
  btScalar reach;
  btVector3 from;
  btVector3 point{0, 0, 0}, normal{0, 0, 0};
  const btCollisionObject* object = nullptr;
  int childIndex = -1;

  SweepCallback(const MoverFilter& f, const btVector3& d) : filter(f), dir(d) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.blocks(proxy); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Touching something the sweep slides along or moves away from does not stop it.
    if (n.dot(dir) > btScalar(-1e-3)) return m_closestHitFraction;
    if (r.m_hitFraction < m_closestHitFraction) {
      m_closestHitFraction = r.m_hitFraction;
      point = r.m_hitPointLocal;  // Bullet hands sweep hit points over in world space
      normal = n;
      object = r.m_hitCollisionObject;
      childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    }
    return m_closestHitFraction;
  }
};

struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  const MoverFilter& filter;
  btVector3 push{0, 0, 0};
  btScalar depth = 0;

  explicit PenetrationCallback(const MoverFilter& f) : filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.blocks(proxy); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper*, int,
                           int) override {
    const btScalar d = -cp.getDistance();
    if (d > depth) {
      depth = d;
      // Bullet's normal points from the second object to the first.
      push = w0->getCollisionObject() == filter.probe ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
    return 0;
  }
};

struct SurfaceRay : btCollisionWorld::ClosestRayResultCallback {
  const MoverFilter& filter;
  SurfaceRay(const MoverFilter& f, const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.blocks(proxy); }
};

}  // namespace

CharacterMover::CharacterMover() { mover_ = true; }
CharacterMover::~CharacterMover() = default;

void CharacterMover::activated() {
  physics_ = &PhysicsWorld::of(world());
  physics_->moverActivated(*this);
}

void CharacterMover::deactivated() {
  if (physics_) physics_->moverDeactivated(*this);
  velocity_ = Vec3(0.0f);
  grounded_ = false;
  flags_ = kMoverNone;
}

void CharacterMover::setHeight(float h) {
  height_ = h;
  shapeChanged();
}
void CharacterMover::setRadius(float r) {
  radius_ = r;
  shapeChanged();
}
void CharacterMover::setSkinWidth(float w) {
  skinWidth_ = std::max(w, 0.0f);
  shapeChanged();
}

std::unique_ptr<btCollisionShape> CharacterMover::makeShape(const Vec3& scale) const {
  float r, half;
  capsuleDims(radius_, height_, scale, r, half);
  return std::make_unique<btCapsuleShape>(r, 2 * half);
}

void CharacterMover::refreshShapes() {
  builtScale_ = absScale(transform().lossyScale());
  capsuleDims(radius_, height_, builtScale_, scaledRadius_, scaledHalfSegment_);
  sweepShape_ = std::make_unique<btCapsuleShape>(scaledRadius_ + skinWidth_, 2 * scaledHalfSegment_);
  if (!probeObject_) probeObject_ = std::make_unique<btCollisionObject>();
  probeObject_->setCollisionShape(sweepShape_.get());
}

Vec3 CharacterMover::capsuleCentre() const { return transform().transformPoint(center_); }

void CharacterMover::placeCapsule(const Vec3& centre) {
  if (!object_ || placement_ == Placement::None) return;
  const btTransform pose(btQuaternion::getIdentity(), toBt(centre));
  object_->setWorldTransform(pose);
  object_->setInterpolationWorldTransform(pose);
  physics_->dynamics_->updateSingleAabb(object_.get());
  synced_ = transform().localToWorld();
}

bool CharacterMover::sweep(const Vec3& from, const Vec3& to, Sweep& out) const {
  const Vec3 d = to - from;
  const float len = glm::length(d);
  if (len < 1e-7f) return false;
  const MoverFilter filter{*this, object_.get(), probeObject_.get(), physics_->layers_.row(layer_ < 0 ? 0 : layer_)};
  SweepCallback cb(filter, toBt(d / len));
  const btTransform a(btQuaternion::getIdentity(), toBt(from)), b(btQuaternion::getIdentity(), toBt(to));
  physics_->dynamics_->convexSweepTest(sweepShape_.get(), a, b, cb);
  if (!cb.object) return false;
  out.fraction = float(cb.m_closestHitFraction);
  out.point = toGlm(cb.point);
  out.normal = glm::normalize(toGlm(cb.normal));
  out.object = cb.object;
  out.childIndex = cb.childIndex;
  return true;
}

Vec3 CharacterMover::recover(Vec3 centre) {
  // Something may have moved into the capsule since the last move (a body, a teleport): push out
  // of the deepest overlap, a few times, before sweeping from an overlap that sweeps cannot see.
  const MoverFilter filter{*this, object_.get(), probeObject_.get(), physics_->layers_.row(layer_ < 0 ? 0 : layer_)};
  const float tolerance = std::max(0.25f * skinWidth_, kContactOffset);
  for (int i = 0; i < 4; ++i) {
    probeObject_->setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(centre)));
    PenetrationCallback cb(filter);
    physics_->dynamics_->contactTest(probeObject_.get(), cb);
    if (cb.depth <= tolerance) break;
    centre += toGlm(cb.push.normalized()) * float(cb.depth);
  }
  return centre;
}

bool CharacterMover::faceUnder(const Sweep& s, Vec3& normal) const {
  // The sweep's normal is that of the touching shapes, which on an edge or a corner leans toward
  // the capsule. A short ray down onto the surface just inside the touched point finds the face
  // itself: the same plane on a slope, another one (the top) on a step's edge.
  Vec3 across(s.normal.x, 0, s.normal.z);
  const float l = glm::length(across);
  across = l > 1e-4f ? across / l : Vec3(0.0f);
  const Vec3 from = s.point - across * 0.02f + kUp * 0.05f;
  const Vec3 to = from - kUp * 0.12f;
  const MoverFilter filter{*this, object_.get(), probeObject_.get(), physics_->layers_.row(layer_ < 0 ? 0 : layer_)};
  SurfaceRay ray(filter, toBt(from), toBt(to));
  physics_->dynamics_->rayTest(toBt(from), toBt(to), ray);
  if (!ray.hasHit()) return false;
  normal = glm::normalize(toGlm(ray.m_hitNormalWorld));
  return true;
}

Vec3 CharacterMover::slide(Vec3 p, Vec3 motion, Pass pass, float probe, float startFoot, bool& grounded, float& travelled,
                           std::vector<Hit>& hits) {
  const float cosSlope = std::cos(slopeLimit_ * kDeg2Rad);
  Vec3 planes[2];
  int planeCount = 0;
  Vec3 remaining = motion;
  for (int iter = 0; iter < kSlideIterations; ++iter) {
    const float len = glm::length(remaining);
    const float extra = iter == 0 ? probe : 0;
    if (len < 1e-6f && extra <= 0) break;
    const Vec3 dir = len >= 1e-6f ? remaining / len : -kUp;
    const float reach = len + extra + kContactOffset;
    Sweep s;
    if (!sweep(p, p + dir * reach, s)) {
      p += remaining;
      travelled += len;
      break;
    }
    const float travel = std::clamp(s.fraction * reach - kContactOffset, 0.0f, len);
    p += dir * travel;
    travelled += travel;
    remaining = dir * (len - travel);

    // Flat ground needs no second look; anything else is checked against the face under it.
    const bool flat = s.normal.y > 0.9999f;
    Vec3 face = s.normal;
    const bool hasFace = flat || faceUnder(s, face);
    const bool onPlane = flat || (hasFace && glm::dot(face, s.normal) > 0.98f);
    const bool walkable = onPlane && s.normal.y >= cosSlope;
    Hit h;
    h.collider = PhysicsWorld::colliderOf(s.object, s.childIndex);
    h.hit = MoverHit{nullptr, s.point, s.normal, dir, travelled};
    hits.push_back(h);

    Vec3 plane = s.normal;
    if (pass == Pass::Down) {
      // An edge holds the capsule up when the face behind it is walkable and no higher above
      // where the move started than a step.
      const bool edge = !onPlane && hasFace && face.y >= cosSlope && s.point.y <= startFoot + stepOffset_ + 1e-3f;
      if (walkable || edge) {
        grounded = true;
        flags_ |= kMoverBelow;
        break;
      }
      flags_ |= kMoverSides;
    } else {
      flags_ |= s.normal.y < -0.5f ? kMoverAbove : (walkable ? kMoverBelow : kMoverSides);
      if (!walkable) {
        // A wall (or an edge too high to step onto) stops sideways motion only: slide along it
        // horizontally, never up it.
        const Vec3 across(s.normal.x, 0, s.normal.z);
        if (glm::length(across) > 1e-4f) plane = glm::normalize(across);
      }
    }

    remaining -= plane * glm::dot(remaining, plane);
    if (planeCount == 1 && glm::dot(remaining, planes[0]) < 0) {
      // Into a crease between two planes: follow the line where they meet.
      Vec3 crease = glm::cross(planes[0], plane);
      const float cl = glm::length(crease);
      remaining = cl > 1e-4f ? crease / cl * glm::dot(remaining, crease / cl) : Vec3(0.0f);
    } else if (planeCount == 2) {
      remaining = Vec3(0.0f);  // a corner of three planes
    }
    if (planeCount < 2) planes[planeCount++] = plane;
    else planes[1] = plane;
    if (glm::dot(remaining, motion) <= 0) break;  // never back the way it came
  }
  return p;
}

uint32_t CharacterMover::move(const Vec3& offset) {
  if (!physics_ || !isActiveAndEnabled()) return kMoverNone;
  physics_->flush();
  if (placement_ == Placement::None || !sweepShape_) return kMoverNone;
  const Vec3 scale = absScale(transform().lossyScale());
  if (glm::length(scale - builtScale_) > 1e-6f) {
    shapeChanged();
    physics_->flush();
  }
  if (glm::length(offset) < minMoveDistance_) {
    velocity_ = Vec3(0.0f);
    return kMoverNone;
  }

  const Vec3 start = capsuleCentre();
  const Vec3 from = recover(start);
  // The bottom of the swept capsule where the move starts: step heights are measured from here.
  const float startFoot = from.y - scaledHalfSegment_ - scaledRadius_ - skinWidth_;
  const Vec3 horizontal(offset.x, 0, offset.z);
  const float rise = std::max(offset.y, 0.0f), fall = std::max(-offset.y, 0.0f);
  // The hit list is the mover's own, lent out for the move, so that a move (one every physics
  // step) allocates nothing; a move made from inside a hit callback finds it lent and makes its own.
  std::vector<Hit> hits;
  hits.swap(hitScratch_);
  hits.clear();
  bool grounded = false;

  auto run = [&](float stepUp) {
    flags_ = kMoverNone;
    grounded = false;
    hits.clear();
    float travelled = 0;
    Vec3 p = from;
    float lifted = 0;
    if (rise + stepUp > 0) {
      const float up = rise + stepUp;
      Sweep s;
      lifted = up;
      if (sweep(p, p + kUp * (up + kContactOffset), s)) {
        lifted = std::clamp(s.fraction * (up + kContactOffset) - kContactOffset, 0.0f, up);
        flags_ |= kMoverAbove;
        hits.push_back(Hit{PhysicsWorld::colliderOf(s.object, s.childIndex), MoverHit{nullptr, s.point, s.normal, kUp, lifted}});
      }
      p.y += lifted;
      travelled += lifted;
    }
    if (glm::length(horizontal) > 0) p = slide(p, horizontal, Pass::Side, 0, startFoot, grounded, travelled, hits);
    // The step's lift goes back down; a jump's does not. Moving up, the ground is not probed.
    const float lower = std::max(lifted - rise, 0.0f) + fall;
    p = slide(p, -kUp * lower, Pass::Down, rise > 0 ? 0 : skinWidth_, startFoot, grounded, travelled, hits);
    return p;
  };

  const float stepUp = grounded_ && glm::length(horizontal) > 1e-6f ? stepOffset_ : 0.0f;
  Vec3 end = run(stepUp);
  if (stepUp > 0 && !grounded && end.y > from.y + 1e-4f) end = run(0);

  const Vec3 delta = end - start;
  transform().translate(delta);
  placeCapsule(end);
  const float dt = world().clock().frameTime();
  velocity_ = dt > 0 ? delta / dt : Vec3(0.0f);
  grounded_ = grounded;
  const uint32_t flags = flags_;

  if (hits.empty()) {
    hitScratch_.swap(hits);
    return flags;
  }

  // Reported once the move is complete, once per collider; any call may destroy anything, so the
  // receivers are taken as handles first, on the stack while there are few, as there always are.
  const Ref<CharacterMover> self(this);
  constexpr size_t kInlineReceivers = 16;
  const auto& components = object().components();
  const size_t receiverCount = components.size();
  std::array<Ref<Component>, kInlineReceivers> inlineReceivers;
  std::vector<Ref<Component>> manyReceivers;
  Ref<Component>* receivers = inlineReceivers.data();
  if (receiverCount > kInlineReceivers) {
    manyReceivers.resize(receiverCount);
    receivers = manyReceivers.data();
  }
  for (size_t k = 0; k < receiverCount; ++k) receivers[k] = components[k].get();
  for (size_t i = 0; i < hits.size(); ++i) {
    bool seen = false;
    for (size_t k = 0; k < i && !seen; ++k) seen = hits[k].collider == hits[i].collider;
    if (seen) continue;
    for (size_t k = 0; k < receiverCount; ++k) {
      const Ref<Component>& r = receivers[k];
      if (!self) return flags;
      Collider* other = hits[i].collider.get();
      if (!other) break;
      Component* comp = r.get();
      if (!comp || !comp->isActiveAndEnabled()) continue;
      MoverHit h = hits[i].hit;
      h.collider = other;
      comp->moverHit(h);
    }
  }
  if (self) {
    hits.clear();
    hitScratch_.swap(hits);
  }
  return flags;
}

}  // namespace engine
