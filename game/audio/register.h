#pragma once
// Registers the sound manager, its sound list entries and the prepared sound requests with their
// configured fields and their operations callable by name. Calling it again does nothing.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerAudioGameTypes(engine::TypeRegistry& registry);

}  // namespace game
