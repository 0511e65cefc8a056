#pragma once
// Registers the glove runner's components and records with their configured fields and their
// operations callable by name. Calling it again does nothing.
namespace engine {
class TypeRegistry;
}

namespace game::legacy {

void registerLegacyTypes(engine::TypeRegistry& registry);

}  // namespace game::legacy
