/*
 * The renderer's questions about its camera are answered here by passing each one on to the camera
 * object; only the projection is worked out locally.
 */
#include "engine/render/camera.h"

namespace engine::render {

Mat4 cameraView(const Camera& camera) { return camera.viewMatrix(); }

Mat4 cameraProjection(const Camera& c, float aspect) {
  // orthographicSize is half the visible height: size 5 at aspect 2 spans -10 to 10 across.
  if (c.orthographic)
    return glm::ortho(-c.orthographicSize * aspect, c.orthographicSize * aspect, -c.orthographicSize, c.orthographicSize, c.nearClip,
                      c.farClip);
  return glm::perspective(c.fieldOfView * kDeg2Rad, aspect, c.nearClip, c.farClip);
}

Color cameraBackground(const Camera& c) { return Color(c.clearColor); }

Camera* mainCamera() { return Camera::main(); }

}  // namespace engine::render
