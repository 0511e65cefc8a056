#pragma once
// Registers every combat type: the enemy types (registerEnemyTypes) and the finisher's punch force,
// glove fire, hit collider, champion and throw picker, with their configured fields and their
// operations callable by name. Calling it again does nothing.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerCombatTypes(engine::TypeRegistry& registry);

}  // namespace game
