#pragma once
// Conversions between our glm types and Bullet's. Internal to the physics service: nothing outside
// engine/physics/*.cpp includes Bullet.
#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics_proxy.h"
#include "engine/platform/math.h"
#include "engine/scene/transform.h"

namespace engine::physics_detail {

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 toGlm(const btVector3& v) { return Vec3(float(v.x()), float(v.y()), float(v.z())); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat toGlm(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }
inline btTransform toBt(const Vec3& p, const Quat& q) { return btTransform(toBt(q), toBt(p)); }

// The rigid part of a transform's world pose (Bullet poses carry no scale).
inline btTransform rigidPose(const Transform& t) { return toBt(t.position(), t.rotation()); }

inline Proxy* proxyOf(const btCollisionObject* o) { return o ? static_cast<Proxy*>(o->getUserPointer()) : nullptr; }

inline Vec3 absScale(const Vec3& s) { return Vec3(std::abs(s.x), std::abs(s.y), std::abs(s.z)); }

}  // namespace engine::physics_detail
