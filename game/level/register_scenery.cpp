/*
 * Passes one registry on to the multiplier and the scenery registration, so a single call covers
 * both.
 */
#include "game/level/register_scenery.h"

#include "engine/data/registry.h"
#include "game/level/multiplier.h"
#include "game/level/scenery.h"

namespace game {

void registerSceneryTypes(engine::TypeRegistry& registry) {
  registerMultiplierTypes(registry);
  registerSceneryComponents(registry);
}

}  // namespace game
