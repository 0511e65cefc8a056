#include "game/player/register.h"

#include "engine/data/registry.h"
#include "game/player/player_animation.h"
#include "game/player/fail_detector.h"
#include "game/player/input_reader.h"
#include "game/player/pickups.h"
#include "game/player/player_controller.h"

namespace game {

void registerPlayerTypes(engine::TypeRegistry& registry) {
  // Registering again would rebuild the type records that loaded wired calls and clip events
  // point into.
  if (registry.find<PlayerController>()) return;
  registerInputReader(registry);
  registerPlayerController(registry);
  registerPickups(registry);
  registerFailDetector(registry);
  registerPlayerAnimation(registry);
}

}  // namespace game
