#pragma once
// The camera the frame is drawn from is the virtual camera service's Camera (engine/vcam): it owns
// the lens and the view. Everything in the renderer reaches it through render::Camera and the
// functions below, so this file is the one place that knows its interface.
#include "engine/platform/math.h"
#include "engine/ui/color.h"
#include "engine/vcam/camera.h"

namespace engine::render {

using Camera = engine::Camera;

// World to view space, looking down view space -z as GL wants (the engine's camera looks along
// its own +z).
Mat4 cameraView(const Camera& camera);
// For the target being drawn, which is not always the screen the camera service knows (an
// offscreen screenshot of another size).
Mat4 cameraProjection(const Camera& camera, float aspect);
Color cameraBackground(const Camera& camera);
// The camera to draw from when none was named: the main camera.
Camera* mainCamera();

}  // namespace engine::render
