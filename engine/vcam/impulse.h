#pragma once
// Camera shake. An ImpulseSource on whatever hits something generates impulses; an ImpulseListener
// on a virtual camera adds the sum of the impulses in flight to the camera in the Noise stage.
// Every listener hears every impulse, wherever it came from: a phone screen is small enough that
// a punch anywhere should be felt.
#include "engine/platform/math.h"
#include "engine/vcam/virtual_camera.h"

namespace engine {

class ImpulseSource : public Component {
 public:
  float amplitude = 1.0f;   // scales the velocity
  float frequency = 12.0f;  // Hz
  float duration = 0.4f;    // seconds until it has died out
  Vec3 defaultVelocity{0.0f, -1.0f, 0.0f};

  void generateImpulse() { generateImpulse(defaultVelocity); }
  void generateImpulse(const Vec3& velocity);
};

class ImpulseListener : public VirtualCameraExtension {
 public:
  float gain = 1.0f;

  void postPipelineStage(VirtualCamera& vcam, CameraStage stage, CameraState& state, float deltaTime) override;
};

}  // namespace engine
