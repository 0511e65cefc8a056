#include "engine/render/camera.h"

#include "engine/data/registry.h"
#include "engine/scene/scene_object.h"

namespace engine::render {

Mat4 cameraView(const Camera& camera) {
  const Transform& t = camera.transform();
  // Inverse of the rigid pose (scale is no part of a view), then z mirrored into GL's convention.
  const Mat4 pose = glm::translate(Mat4(1.0f), t.position()) * glm::toMat4(t.rotation());
  return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(pose);
}

Mat4 cameraProjection(const Camera& c, float aspect) {
  if (c.orthographic) return glm::ortho(-c.orthographicSize * aspect, c.orthographicSize * aspect, -c.orthographicSize, c.orthographicSize, c.nearClip, c.farClip);
  return glm::perspective(c.fieldOfView * kDeg2Rad, aspect, c.nearClip, c.farClip);
}

Color cameraBackground(const Camera& c) { return c.backgroundColor; }

void registerCamera(TypeRegistry& r) {
  if (r.find("Camera")) return;
  r.component<CameraStandIn>("Camera")
      .field("fieldOfView", &CameraStandIn::fieldOfView)
      .field("nearClip", &CameraStandIn::nearClip)
      .field("farClip", &CameraStandIn::farClip)
      .field("orthographic", &CameraStandIn::orthographic)
      .field("orthographicSize", &CameraStandIn::orthographicSize)
      .field("backgroundColor", &CameraStandIn::backgroundColor);
}

}  // namespace engine::render
