#pragma once
// Registers the enemy component, the enemy registry, the ragdoll switch and the enemy's body shaper
// with their configured fields and their operations callable by name. Calling it again does
// nothing, so loaded wired calls keep pointing at live type records.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerEnemyTypes(engine::TypeRegistry& registry);

}  // namespace game
