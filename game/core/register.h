#pragma once
// Registers every component and data asset type of the core (variables, channels, relays) with its
// configured fields and its operations callable by name. Calling it again does nothing.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerCoreTypes(engine::TypeRegistry& registry);

}  // namespace game
