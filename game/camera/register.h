#pragma once
// Registers the camera rig (SetVirtualCamFromSO with its operation Set, LockCameraX) with its
// configured fields. Calling it again does nothing.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerCameraTypes(engine::TypeRegistry& registry);

}  // namespace game
