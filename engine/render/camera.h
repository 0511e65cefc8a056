#pragma once
// The camera the frame is drawn from. The Camera component and its projection belong to the
// virtual camera service (engine/vcam); until it lands, this file carries a stand-in with the
// fields content uses, registered as "Camera" only when nothing else took that name. Everything
// in the renderer reaches the camera through render::Camera and the three functions below, so the
// swap touches this file and camera.cpp only.
#include "engine/platform/math.h"
#include "engine/scene/component.h"
#include "engine/ui/color.h"

namespace engine {
class TypeRegistry;
namespace render {

class CameraStandIn : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 500;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view height, world units
  Color backgroundColor = Color::hex(0x8fd3ff);
};

using Camera = CameraStandIn;

// World to view space, looking down view space -z as GL wants (the engine's camera looks along
// its own +z).
Mat4 cameraView(const Camera& camera);
Mat4 cameraProjection(const Camera& camera, float aspect);
Color cameraBackground(const Camera& camera);
void registerCamera(TypeRegistry& r);

}  // namespace render
}  // namespace engine
