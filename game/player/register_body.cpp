/*
 * Describes one component type to the registry: seven fields, each marked required, and one
 * operation that takes no argument.
 */
#include "game/player/register_body.h"

#include "engine/data/registry.h"
#include "game/player/body.h"

namespace game {

namespace {
// The spelled-out pointer type picks the SetBody that takes nothing and returns nothing, so the
// choice stays definite even if the name is overloaded.
constexpr void (PlayerBodyManager::*kPlayerSetBody)() = &PlayerBodyManager::SetBody;
}  // namespace

void registerBodyTypes(engine::TypeRegistry& r) {
  r.component<PlayerBodyManager>("PlayerBodyManager")
      .field("_mesh", &PlayerBodyManager::_mesh)
      .required()
      .field("_scaled", &PlayerBodyManager::_scaled)
      .required()
      .field("_strength", &PlayerBodyManager::_strength)
      .required()
      .field("_maxMuscle", &PlayerBodyManager::_maxMuscle)
      .required()
      .field("_minScale", &PlayerBodyManager::_minScale)
      .required()
      .field("_maxScale", &PlayerBodyManager::_maxScale)
      .required()
      .field("_start", &PlayerBodyManager::_start)
      .required()
      .op("SetBody", kPlayerSetBody);
}

}  // namespace game
