#include "game/core/register.h"

#include "game/core/haptic_feedback.h"

#include "engine/data/registry.h"
#include "game/core/channels.h"
#include "game/core/physics_relays.h"
#include "game/core/relays.h"
#include "game/core/variables.h"

namespace game {

void registerCoreTypes(engine::TypeRegistry& registry) {
  // Registering again would replace the type records that loaded wired calls point into.
  if (registry.find("FloatSO")) return;
  Quellan::registerVariableTypes(registry);
  registerChannelTypes(registry);
  registerRelayTypes(registry);
  registerPhysicsRelayTypes(registry);
  registerHapticFeedback(registry);
}

}  // namespace game
