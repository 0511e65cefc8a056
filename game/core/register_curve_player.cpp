#include "game/core/register_curve_player.h"

#include "engine/data/registry.h"
#include "game/core/anim_curve_player.h"

namespace game {

void registerCurvePlayerTypes(engine::TypeRegistry& registry) {
  // Registering again would rebuild the type record that loaded wired calls point into.
  if (registry.find<Quellan::AnimCurvePlayer>()) return;
  Quellan::registerAnimCurvePlayer(registry);
}

}  // namespace game
