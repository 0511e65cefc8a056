/*
 * Copies follow and look-at targets into a virtual camera on request, and pins a camera's x during
 * its pipeline.
 */
#include "game/camera/camera_rig.h"

#include "engine/data/registry.h"
#include "engine/scene/scene_object.h"

namespace game {

void SetVirtualCamFromSO::Set() {
  engine::VirtualCamera* vcam = _vcam.get();
  if (!vcam) return;
  // A null source keeps the current target; a later change of its value needs another Set.
  if (_follow) vcam->follow = _follow->Value();
  if (_look) vcam->lookAt = _look->Value();
}

void LockCameraX::postPipelineStage(engine::VirtualCamera& /*vcam*/, engine::CameraStage stage, engine::CameraState& state,
                                    float /*deltaTime*/) {
  // Body precedes Aim, so the look-at rotation is worked out from the pinned x; shake corrections
  // can still shift the final x.
  if (stage == engine::CameraStage::Body) state.position.x = _xPos;
}

void registerCameraRig(engine::TypeRegistry& r) {
  r.component<SetVirtualCamFromSO>("SetVirtualCamFromSO")
      .ownComponent(&SetVirtualCamFromSO::_vcam)
      .required()
      .field("_follow", &SetVirtualCamFromSO::_follow)
      .field("_look", &SetVirtualCamFromSO::_look)
      .op("Set", &SetVirtualCamFromSO::Set);
  r.component<LockCameraX>("LockCameraX").field("_xPos", &LockCameraX::_xPos);
}

}  // namespace game
