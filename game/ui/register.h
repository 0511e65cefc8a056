#pragma once
// Registers the game's UI components (value displays, notices, indicators) with their configured
// fields and their operations callable by name. Calling it again does nothing, so loaded wired
// calls keep pointing at live type records.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerUiGameTypes(engine::TypeRegistry& registry);

}  // namespace game
