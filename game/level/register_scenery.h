#pragma once
// Registers the multiplier row (Multiplier) and the scenery (CloudZone,
// CloudSpawner, RandomGradient, AutoRotator, StaticOnCreate) with their configured fields and
// their operations callable by name. Calling it again does nothing.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerSceneryTypes(engine::TypeRegistry& registry);

}  // namespace game
