#include "game/player/register_body.h"

#include "engine/data/registry.h"
#include "game/combat/enemy.h"
#include "game/player/body.h"

namespace game {

namespace {
constexpr void (PlayerBodyManager::*kPlayerSetBody)() = &PlayerBodyManager::SetBody;
}  // namespace

void registerBodyTypes(engine::TypeRegistry& r) {
  r.component<PlayerBodyManager>("PlayerBodyManager")
      .field("_mesh", &PlayerBodyManager::_mesh).required()
      .field("_scaled", &PlayerBodyManager::_scaled).required()
      .field("_strength", &PlayerBodyManager::_strength).required()
      .field("_maxMuscle", &PlayerBodyManager::_maxMuscle).required()
      .field("_minScale", &PlayerBodyManager::_minScale).required()
      .field("_maxScale", &PlayerBodyManager::_maxScale).required()
      .field("_start", &PlayerBodyManager::_start).required()
      .op("SetBody", kPlayerSetBody);
  r.component<EnemyMuscleManager>("EnemyMuscleManager")
      .field("_mesh", &EnemyMuscleManager::_mesh).required()
      .field("_scaled", &EnemyMuscleManager::_scaled).required()
      .field("_maxMuscle", &EnemyMuscleManager::_maxMuscle).required()
      .field("_minScale", &EnemyMuscleManager::_minScale).required()
      .field("_maxScale", &EnemyMuscleManager::_maxScale).required()
      .field("_enemy", &EnemyMuscleManager::_enemy).required()
      .op("SetBody", &EnemyMuscleManager::SetBody);
}

}  // namespace game
