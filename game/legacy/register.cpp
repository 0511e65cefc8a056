/*
 * Gathers the glove runner's registration functions into one call, handing the same registry to
 * each; the fields and operations themselves are described beside the code of each type.
 */
#include "game/legacy/register.h"

#include "engine/data/registry.h"
#include "game/legacy/boss_manager.h"
#include "game/legacy/boxing_controller.h"
#include "game/legacy/forced_framerate.h"
#include "game/legacy/game_manager.h"
#include "game/legacy/gloves_stacking.h"
#include "game/legacy/level_manager.h"
#include "game/legacy/money_manager.h"
#include "game/legacy/object_pooler.h"
#include "game/legacy/player_controller.h"
#include "game/legacy/pooled_show.h"

namespace game::legacy {

// A new component's register function must be called here too, or this call leaves its type out.
void registerLegacyTypes(engine::TypeRegistry& registry) {
  registerObjectPooler(registry);
  registerMoneyManager(registry);
  registerLevelManager(registry);
  registerGameManager(registry);
  registerForcedFramerate(registry);
  registerPlayerController(registry);
  registerGlovesStacking(registry);
  registerBoxing(registry);
  registerBossManager(registry);
  registerPooledShow(registry);
}

}  // namespace game::legacy
