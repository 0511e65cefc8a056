#include "engine/vcam/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/vcam/camera_system.h"

namespace engine {

namespace {
std::vector<Camera*>& activeCameras() {
  static std::vector<Camera*> list;
  return list;
}

// The camera's own axes become view space with z turned around: GL's view space is right-handed
// and looks down -z, ours looks along +z.
const Mat4 kFlipZ = glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f));

// Position and rotation only: a scaled camera object must not squash the picture.
Mat4 cameraToWorld(const Transform& t) { return glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation()); }
}  // namespace

const std::vector<Camera*>& Camera::all() { return activeCameras(); }

Camera* Camera::main() {
  auto& list = activeCameras();
  for (Camera* c : list)
    if (c->object().compareTag("MainCamera")) return c;
  return list.empty() ? nullptr : list.front();
}

void Camera::activated() { activeCameras().push_back(this); }

void Camera::deactivated() {
  auto& list = activeCameras();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

Vec2 Camera::pixelSize() const {
  if (const auto* s = world().service<CameraSystem>()) return Vec2(float(s->screenWidth()), float(s->screenHeight()));
  return Vec2(540.0f, 960.0f);
}

float Camera::aspect() const {
  const Vec2 size = pixelSize();
  return size.x / size.y;
}

Mat4 Camera::viewMatrix() const {
  const Transform& t = transform();
  const glm::mat3 r = glm::mat3_cast(glm::conjugate(glm::normalize(t.rotation())));
  Mat4 worldToCamera(r);
  worldToCamera[3] = Vec4(-(r * t.position()), 1.0f);
  return kFlipZ * worldToCamera;
}

Mat4 Camera::projectionMatrix() const {
  const float a = aspect();
  if (orthographic) return glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize, nearClip, farClip);
  return glm::perspective(fieldOfView * kDeg2Rad, a, nearClip, farClip);
}

Vec3 Camera::worldToScreenPoint(const Vec3& world) const {
  const Vec4 view = viewMatrix() * Vec4(world, 1.0f);
  const Vec4 clip = projectionMatrix() * view;
  // A point in the camera's own plane has no place on screen; keep the numbers finite anyway.
  float w = clip.w;
  if (std::fabs(w) < 1e-12f) w = w < 0 ? -1e-12f : 1e-12f;
  const Vec2 size = pixelSize();
  return Vec3((clip.x / w + 1.0f) * 0.5f * size.x, (clip.y / w + 1.0f) * 0.5f * size.y, -view.z);
}

Vec3 Camera::screenToWorldPoint(const Vec3& screen) const {
  const Vec2 size = pixelSize();
  const float depth = screen.z;
  // Half the view height at this depth.
  const float halfHeight = orthographic ? orthographicSize : std::tan(fieldOfView * kDeg2Rad * 0.5f) * depth;
  const Vec3 local((screen.x / size.x * 2.0f - 1.0f) * halfHeight * aspect(), (screen.y / size.y * 2.0f - 1.0f) * halfHeight, depth);
  return Vec3(cameraToWorld(transform()) * Vec4(local, 1.0f));
}

CameraRay Camera::screenPointToRay(const Vec2& pixel) const {
  if (orthographic) return CameraRay{screenToWorldPoint(Vec3(pixel, nearClip)), transform().forward()};
  const Vec3 eye = transform().position();
  const Vec3 through = screenToWorldPoint(Vec3(pixel, 1.0f));
  CameraRay ray;
  ray.direction = glm::normalize(through - eye);
  // Along the ray to the near plane, not the near distance: off-centre rays cross it further out.
  const float along = glm::dot(ray.direction, transform().forward());
  ray.origin = eye + ray.direction * (along > 1e-6f ? nearClip / along : nearClip);
  return ray;
}

}  // namespace engine
