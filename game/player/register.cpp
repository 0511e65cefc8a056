/*
 * Passes one registry through five registration functions in turn; it holds no state of its own,
 * and a new kind of player component needs its call added here.
 */
#include "game/player/register.h"

#include "engine/data/registry.h"
#include "game/player/fail_detector.h"
#include "game/player/input_reader.h"
#include "game/player/pickups.h"
#include "game/player/player_animation.h"
#include "game/player/player_controller.h"

namespace game {

void registerPlayerTypes(engine::TypeRegistry& registry) {
  registerInputReader(registry);
  registerPlayerController(registry);
  registerPickups(registry);
  registerFailDetector(registry);
  registerPlayerAnimation(registry);
}

}  // namespace game
