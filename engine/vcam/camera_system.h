#pragma once
// The camera system: runs every active virtual camera's pipeline in the world's camera stage and
// hands the real camera (Camera::main() of this world) to the live one; keeps the screen size the
// cameras project onto, and the camera-shake impulses in flight.
#include <vector>

#include "engine/platform/math.h"
#include "engine/scene/handle.h"
#include "engine/scene/world.h"
#include "engine/vcam/virtual_camera.h"

namespace engine {

class Camera;

// One shake in flight. Its signal is the velocity along a sine of the frequency, fading with the
// square of the time left, so it starts at rest, kicks along the velocity and dies out smoothly
// to exactly nothing at the end of its duration.
struct CameraImpulse {
  double startTime = 0;  // game time
  Vec3 velocity{0.0f};   // direction and strength of the first kick, amplitude included
  float frequency = 0;   // Hz
  float duration = 0;    // seconds
  Vec3 origin{0.0f};     // where it was generated

  Vec3 displacementAt(double time) const;
};

class CameraSystem final : public EngineService {
 public:
  explicit CameraSystem(World& world);
  static CameraSystem& of(World& world);

  // Set by the renderer or the window; non-positive sizes (a minimised window) keep the last good
  // one. Default 540x960.
  void setScreenSize(int width, int height);
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }

  // The highest-priority active virtual camera, as of the last camera stage.
  VirtualCamera* liveCamera() const { return live_.get(); }
  // This world's main camera: the first active one tagged "MainCamera", else its first active one.
  Camera* mainCamera() const;

  // Impulses shake every listener; game time, so a paused game holds still.
  void addImpulse(const CameraImpulse& impulse);
  Vec3 impulseDisplacement() const;  // the sum of all impulses, now
  size_t impulseCount() const { return impulses_.size(); }

  void cameraStage() override;
  void shutdown() override;

 private:
  friend class VirtualCamera;
  void add(VirtualCamera& vcam);
  void remove(VirtualCamera& vcam);

  World& world_;
  int width_ = 540;
  int height_ = 960;
  std::vector<Ref<VirtualCamera>> vcams_;  // in the order they were activated
  Ref<VirtualCamera> live_;
  std::vector<CameraImpulse> impulses_;
};

}  // namespace engine
