/*
 * Passes the registry on to the curve player's own registration function in Quellan.
 */
#include "game/core/register_curve_player.h"

#include "engine/data/registry.h"
#include "game/core/anim_curve_player.h"

namespace game {

void registerCurvePlayerTypes(engine::TypeRegistry& registry) { Quellan::registerAnimCurvePlayer(registry); }

}  // namespace game
