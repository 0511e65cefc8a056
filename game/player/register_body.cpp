#include "game/player/register_body.h"

#include "engine/data/registry.h"
#include "game/player/body.h"

namespace game {

namespace {
constexpr void (PlayerBodyManager::*kPlayerSetBody)() = &PlayerBodyManager::SetBody;
}  // namespace

void registerBodyTypes(engine::TypeRegistry& r) {
  if (r.find<PlayerBodyManager>()) return;
  r.component<PlayerBodyManager>("PlayerBodyManager")
      .field("_mesh", &PlayerBodyManager::_mesh)
      .field("_scaled", &PlayerBodyManager::_scaled)
      .field("_strength", &PlayerBodyManager::_strength)
      .field("_maxMuscle", &PlayerBodyManager::_maxMuscle)
      .field("_minScale", &PlayerBodyManager::_minScale)
      .field("_maxScale", &PlayerBodyManager::_maxScale)
      .field("_start", &PlayerBodyManager::_start)
      .op("SetBody", kPlayerSetBody);
}

}  // namespace game
