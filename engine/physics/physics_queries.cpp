// Ray casts against the world. Bullet's own ray test runs an iterative convex cast on every shape
// it meets; the primitives the game builds from are worked out exactly here instead.
#include "engine/physics/physics_world.h"

#include <algorithm>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_proxy.h"
#include "engine/physics/rigid_body.h"

namespace engine {

using namespace physics_detail;

namespace {
struct RayCallback : btCollisionWorld::RayResultCallback {
  uint32_t layerMask;
  bool hitTriggers;
  btVector3 normal;
  int childIndex = -1;

  RayCallback(uint32_t mask, bool triggers) : layerMask(mask), hitTriggers(triggers) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask)) return false;
    const Proxy* p = proxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return p && (hitTriggers || !p->trigger);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
};

// Where a ray, in a shape's own frame, first enters the shape: t is the fraction of the ray's
// motion `d` from `o`, below `tMax`. A ray that starts inside does not hit (as with Bullet's own
// test). Only our primitives come here, so none of them has a scaling of its own.
bool rayBox(const btVector3& o, const btVector3& d, const btVector3& half, btScalar tMax, btScalar& t, btVector3& n) {
  btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
  int axis = -1;
  btScalar side = 0;
  for (int i = 0; i < 3; ++i) {
    if (btFabs(d[i]) < SIMD_EPSILON) {
      if (btFabs(o[i]) > half[i]) return false;
      continue;
    }
    btScalar t1 = (-half[i] - o[i]) / d[i], t2 = (half[i] - o[i]) / d[i];
    btScalar s = -1;  // entering through the face on the minus side
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > enter) {
      enter = t1;
      axis = i;
      side = s;
    }
    exit = std::min(exit, t2);
    if (enter > exit) return false;
  }
  if (axis < 0 || enter < 0 || enter >= tMax) return false;
  t = enter;
  n.setValue(0, 0, 0);
  n[axis] = side;
  return true;
}

bool raySphere(const btVector3& o, const btVector3& d, btScalar r, btScalar tMax, btScalar& t, btVector3& n) {
  const btScalar a = d.length2(), b = o.dot(d), c = o.length2() - r * r;
  if (c <= 0 || a < SIMD_EPSILON) return false;
  const btScalar disc = b * b - a * c;
  if (disc < 0) return false;
  const btScalar hitT = (-b - btSqrt(disc)) / a;
  if (hitT < 0 || hitT >= tMax) return false;
  t = hitT;
  n = (o + d * hitT) / r;
  return true;
}

bool rayCapsule(const btVector3& o, const btVector3& d, btScalar r, btScalar halfHeight, int up, btScalar tMax, btScalar& t, btVector3& n) {
  // Inside: no hit. Otherwise the nearer of the side and the two caps.
  btVector3 nearest(0, 0, 0);
  nearest[up] = btClamped(o[up], -halfHeight, halfHeight);
  if ((o - nearest).length2() <= r * r) return false;
  bool found = false;
  btVector3 op = o, dp = d;
  op[up] = 0;
  dp[up] = 0;
  const btScalar a = dp.length2();
  if (a > SIMD_EPSILON) {
    const btScalar b = op.dot(dp), c = op.length2() - r * r, disc = b * b - a * c;
    if (disc >= 0) {
      const btScalar hitT = (-b - btSqrt(disc)) / a;
      const btScalar along = o[up] + d[up] * hitT;
      if (hitT >= 0 && hitT < tMax && along >= -halfHeight && along <= halfHeight) {
        t = tMax = hitT;
        n = (op + dp * hitT) / r;
        found = true;
      }
    }
  }
  for (btScalar end : {-halfHeight, halfHeight}) {
    btVector3 centre(0, 0, 0);
    centre[up] = end;
    btScalar capT;
    btVector3 capN;
    if (raySphere(o - centre, d, r, tMax, capT, capN)) {
      t = tMax = capT;
      n = capN;
      found = true;
    }
  }
  return found;
}

// The world's ray test, but against our primitives (boxes, spheres, capsules, and compounds of
// them) worked out exactly, where Bullet would run an iterative convex cast on each: a ground probe
// cost about 6 700 instructions per box it met. Anything else still goes to Bullet's test.
struct RayWalk : btBroadphaseRayCallback {
  btTransform fromT, toT;
  btVector3 from, motion;
  RayCallback& cb;

  RayWalk(const btVector3& rayFrom, const btVector3& rayTo, RayCallback& result) : from(rayFrom), motion(rayTo - rayFrom), cb(result) {
    fromT.setIdentity();
    fromT.setOrigin(rayFrom);
    toT.setIdentity();
    toT.setOrigin(rayTo);
    // As Bullet's own walk sets them up for its tree.
    const btVector3 dir = motion.normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(motion);
  }

  static bool primitive(const btCollisionShape& s) {
    const int type = s.getShapeType();
    return (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE) &&
           s.getLocalScaling() == btVector3(1, 1, 1);
  }

  void test(const btCollisionObject* o, const btCollisionShape& s, const btTransform& pose, int child) {
    const btVector3 lo = pose.invXform(from);
    const btVector3 ld = pose.getBasis().transpose() * motion;
    btScalar t = 0;
    btVector3 n;
    bool hit = false;
    switch (s.getShapeType()) {
      case BOX_SHAPE_PROXYTYPE:
        hit = rayBox(lo, ld, static_cast<const btBoxShape&>(s).getHalfExtentsWithMargin(), cb.m_closestHitFraction, t, n);
        break;
      case SPHERE_SHAPE_PROXYTYPE:
        hit = raySphere(lo, ld, static_cast<const btSphereShape&>(s).getRadius(), cb.m_closestHitFraction, t, n);
        break;
      case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& c = static_cast<const btCapsuleShape&>(s);
        hit = rayCapsule(lo, ld, c.getRadius(), c.getHalfHeight(), c.getUpAxis(), cb.m_closestHitFraction, t, n);
        break;
      }
    }
    if (!hit) return;
    cb.m_closestHitFraction = t;
    cb.m_collisionObject = o;
    cb.normal = pose.getBasis() * n;
    cb.childIndex = child;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (cb.m_closestHitFraction == 0) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!cb.needsCollision(o->getBroadphaseHandle())) return true;
    const btCollisionShape& shape = *o->getCollisionShape();
    const btTransform& pose = o->getWorldTransform();
    if (primitive(shape)) {
      test(o, shape, pose, -1);
      return true;
    }
    if (shape.isCompound() && shape.getLocalScaling() == btVector3(1, 1, 1)) {
      const auto& compound = static_cast<const btCompoundShape&>(shape);
      bool all = true;
      for (int i = 0; i < compound.getNumChildShapes() && all; ++i) all = primitive(*compound.getChildShape(i));
      if (all) {
        for (int i = 0; i < compound.getNumChildShapes(); ++i) test(o, *compound.getChildShape(i), pose * compound.getChildTransform(i), i);
        return true;
      }
    }
    btCollisionWorld::rayTestSingle(fromT, toT, o, &shape, pose, cb);
    return true;
  }
};
}  // namespace

Collider* PhysicsWorld::colliderOf(const btCollisionObject* o, int childIndex) {
  const Proxy* p = proxyOf(o);
  if (!p) return nullptr;
  if (p->kind != ProxyKind::Body) return p->collider;
  const auto& list = p->body->colliders_;
  if (childIndex >= 0 && childIndex < static_cast<int>(list.size())) return list[static_cast<size_t>(childIndex)];
  return list.size() == 1 ? list[0] : nullptr;
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                           bool hitTriggers) {
  flush();
  const float len = glm::length(direction);
  if (len < 1e-9f || !(maxDistance > 0)) return false;
  // An endless ray still needs an end; this far, float precision is still a millimetre or so.
  const float distance = std::min(maxDistance, 1e5f);
  const Vec3 dir = direction / len;
  const btVector3 from = toBt(origin), to = toBt(origin + dir * distance);
  RayCallback cb(layerMask, hitTriggers);
  RayWalk walk(from, to, cb);
  dynamics_->getBroadphase()->rayTest(from, to, walk);
  if (!cb.hasHit()) return false;
  const float f = float(cb.m_closestHitFraction);
  hit.point = origin + dir * (distance * f);
  hit.normal = toGlm(cb.normal.length2() > 0 ? cb.normal.normalized() : cb.normal);
  hit.distance = distance * f;
  hit.collider = colliderOf(cb.m_collisionObject, cb.childIndex);
  const Proxy* p = proxyOf(cb.m_collisionObject);
  hit.body = p ? p->body : nullptr;
  return true;
}

}  // namespace engine
