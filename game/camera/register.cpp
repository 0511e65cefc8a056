#include "game/camera/register.h"

#include "engine/data/registry.h"
#include "game/camera/camera_rig.h"

namespace game {

void registerCameraTypes(engine::TypeRegistry& registry) {
  // Registering again would rebuild the type records that loaded wired calls point into.
  if (registry.find<SetVirtualCamFromSO>()) return;
  registerCameraRig(registry);
}

}  // namespace game
