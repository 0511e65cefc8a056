#pragma once
// The follow camera's two adaptations to the game: pointing the virtual camera at the targets the
// game publishes in shared transform variables, and pinning the camera's sideways position, so the
// view stays centred on the track however far the character steers.
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/vcam/virtual_camera.h"
#include "game/core/variables.h"

namespace engine {
class TypeRegistry;
}

namespace game {

// Sits on the virtual camera's object. The targets are read when Set() is called (a wired event
// of the scene), not followed afterwards: a later change of a variable waits for the next Set().
class SetVirtualCamFromSO : public engine::Component {
 public:
  // An empty variable leaves its target as it is.
  void Set();

 private:
  engine::Ref<engine::VirtualCamera> _vcam;  // the one on its own object
  Quellan::TransformSO* _follow = nullptr;
  Quellan::TransformSO* _look = nullptr;

  friend void registerCameraRig(engine::TypeRegistry&);
};

// Pins the camera's world x after the positioning stage; aiming, noise and the final stage then
// work from the pinned position, so a shake still shakes sideways.
class LockCameraX : public engine::VirtualCameraExtension {
 public:
  void postPipelineStage(engine::VirtualCamera& vcam, engine::CameraStage stage, engine::CameraState& state, float deltaTime) override;

 private:
  float _xPos = 0;

  friend void registerCameraRig(engine::TypeRegistry&);
};

void registerCameraRig(engine::TypeRegistry& registry);

}  // namespace game
