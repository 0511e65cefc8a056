#pragma once
// Registers the enemy component and the enemy registry with their configured fields and their
// operations callable by name. Safe to call more than once.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerEnemyTypes(engine::TypeRegistry& registry);

}  // namespace game
