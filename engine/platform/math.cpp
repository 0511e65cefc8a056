#include "engine/platform/math.h"

#include <cmath>

namespace engine {

Quat eulerDegrees(const Vec3& degrees) {
  const Vec3 r = degrees * kDeg2Rad;
  const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  // z is applied first, so it stands rightmost.
  return qy * qx * qz;
}

static float wrap360(float deg) {
  float d = std::fmod(deg, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // fmod of a tiny negative number can round up to exactly 360.
  return d >= 360.0f ? 0.0f : d;
}

Vec3 toEulerDegrees(const Quat& q) {
  // For R = Ry * Rx * Rz: m12 = -sin x, m02 / m22 = tan y, m10 / m11 = tan z (row, column).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  auto at = [&](int row, int col) { return m[col][row]; };
  const float sx = -at(1, 2);
  float x, y, z;
  if (std::fabs(sx) < 0.99999f) {
    x = std::asin(sx);
    y = std::atan2(at(0, 2), at(2, 2));
    z = std::atan2(at(1, 0), at(1, 1));
  } else {
    // Gimbal lock: z folds into y.
    x = sx > 0 ? kPi / 2 : -kPi / 2;
    y = std::atan2(-at(2, 0), at(0, 0));
    z = 0.0f;
  }
  return Vec3(wrap360(x * kRad2Deg), wrap360(y * kRad2Deg), wrap360(z * kRad2Deg));
}

Quat lookRotation(const Vec3& forward, const Vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return Quat(1, 0, 0, 0);
  const Vec3 f = forward / len;
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Looking straight along up: any perpendicular will do, keep it stable.
    r = glm::cross(std::fabs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, 1), f);
  }
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  return glm::quat_cast(glm::mat3(r, u, f));
}

}  // namespace engine
