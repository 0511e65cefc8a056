#pragma once
// Registers the player's components and the touch reader asset with their configured fields and
// their operations callable by name. Calling it again does nothing.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerPlayerTypes(engine::TypeRegistry& registry);

}  // namespace game
