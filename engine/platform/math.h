#pragma once
// The engine's vector types are glm's. The helpers here pin down the conventions the game relies
// on: +z is forward, +x right, +y up, and Euler angles are degrees applied about z, then x, then y.
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

// Rotation about z, then x, then y (each about the fixed axes), angles in degrees.
Quat eulerDegrees(const Vec3& degrees);
inline Quat eulerDegrees(float x, float y, float z) { return eulerDegrees(Vec3(x, y, z)); }
// The inverse of eulerDegrees, each angle in [0, 360).
Vec3 toEulerDegrees(const Quat& q);
// A rotation whose forward (+z) points along `forward` and whose up leans toward `up`.
// A zero forward gives the identity; a forward parallel to `up` picks another up.
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));

inline Vec3 forwardOf(const Quat& q) { return q * Vec3(0, 0, 1); }
inline Vec3 rightOf(const Quat& q) { return q * Vec3(1, 0, 0); }
inline Vec3 upOf(const Quat& q) { return q * Vec3(0, 1, 0); }

inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace engine
