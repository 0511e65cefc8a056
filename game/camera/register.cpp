/*
 * Passes the registry straight on to the camera rig's own registration.
 */
#include "game/camera/register.h"

#include "engine/data/registry.h"
#include "game/camera/camera_rig.h"

namespace game {

void registerCameraTypes(engine::TypeRegistry& registry) { registerCameraRig(registry); }

}  // namespace game
