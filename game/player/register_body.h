#pragma once
// Registers the body shapers of the player and the enemies with their configured fields and their
// operations callable by name ("SetBody", no argument, on both). Calling it again does nothing, so
// loaded wired calls keep pointing at live type records.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerBodyTypes(engine::TypeRegistry& registry);

}  // namespace game
