#pragma once
// The real camera: lens and clear colour, and the projection math the renderer draws with. Virtual
// cameras (virtual_camera.h) decide where it stands; this one only looks.
//
// Conventions: the camera looks along the +z of its transform, +x is screen right and +y screen
// up, the engine's own axes. The view matrix maps that onto a right-handed view space looking down
// -z (the GL convention), which takes a flip of z: the view matrix is a reflection, so it turns
// the winding of triangles around. The renderer sets its front face to match (clockwise).
// Screen points are pixels from the bottom-left of the screen; their z is the depth in world units
// along the camera's forward.
#include <vector>

#include "engine/platform/math.h"
#include "engine/scene/component.h"

namespace engine {

struct CameraRay {
  Vec3 origin{0.0f};
  Vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
  Vec3 pointAt(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view height in world units, when orthographic
  Vec4 clearColor{0.19f, 0.3f, 0.47f, 1.0f};

  // Active cameras in the order they were activated.
  static const std::vector<Camera*>& all();
  // The first active camera tagged "MainCamera", else the first active camera; nullptr with none.
  static Camera* main();

  // The screen this camera draws to, in pixels (the camera system's screen size).
  Vec2 pixelSize() const;
  float aspect() const;

  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;

  // x, y in pixels from the bottom-left, z the depth along the forward (negative behind).
  Vec3 worldToScreenPoint(const Vec3& world) const;
  // The inverse: a pixel and a depth back to a world point.
  Vec3 screenToWorldPoint(const Vec3& screen) const;
  // From the near plane through the pixel (straight along the forward when orthographic).
  CameraRay screenPointToRay(const Vec2& pixel) const;

  void activated() override;
  void deactivated() override;
};

}  // namespace engine
