/*
 * Runs the registration function of each core group on one registry; a new group of types needs
 * its own call added here.
 */
#include "game/core/register.h"

#include "game/core/haptic_feedback.h"

#include "engine/data/registry.h"
#include "game/core/channels.h"
#include "game/core/physics_relays.h"
#include "game/core/relays.h"
#include "game/core/variables.h"

namespace game {

void registerCoreTypes(engine::TypeRegistry& registry) {
  Quellan::registerVariableTypes(registry);
  registerChannelTypes(registry);
  registerRelayTypes(registry);
  registerPhysicsRelayTypes(registry);
  registerHapticFeedback(registry);
}

}  // namespace game
