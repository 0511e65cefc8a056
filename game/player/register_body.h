#pragma once
// Registers the player's body shaper with its configured fields and its operation callable by name
// ("SetBody", no argument); the enemies' is registered with the other enemy types. Calling it again does nothing, so
// loaded wired calls keep pointing at live type records.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerBodyTypes(engine::TypeRegistry& registry);

}  // namespace game
