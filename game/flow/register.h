#pragma once
// Registers the game flow's types (the game master, the save asset and its record) with their
// configured fields and operations callable by name. Safe to call more than once.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerFlowTypes(engine::TypeRegistry& registry);

}  // namespace game
