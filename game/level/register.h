#pragma once
// Registers the level generation types (the level creator, the level data kinds and their
// records) with their configured fields and operations callable by name. Safe to call more than
// once.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerLevelTypes(engine::TypeRegistry& registry);

}  // namespace game
