#include "game/level/register_scenery.h"

#include "engine/data/registry.h"
#include "game/level/multiplier.h"
#include "game/level/scenery.h"

namespace game {

void registerSceneryTypes(engine::TypeRegistry& registry) {
  // Registering again would rebuild the type records that loaded wired calls point into.
  if (registry.find<Multiplier>()) return;
  registerMultiplierTypes(registry);
  registerSceneryComponents(registry);
}

}  // namespace game
