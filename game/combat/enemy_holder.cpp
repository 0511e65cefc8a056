/*
 * Keeps the list and its two events in step: each event fires after the list has changed, so a
 * listener that reads Enemies() sees the new state.
 */
#include "game/combat/enemy_holder.h"

#include <algorithm>

namespace game {

void EnemyHolderSO::AddEnemy(Enemy* enemy) {
  _sceneEnemies.push_back(enemy);
  OnEnemyAdded.Invoke(enemy);
}

void EnemyHolderSO::RemoveEnemy(Enemy* enemy) {
  const auto it = std::find(_sceneEnemies.begin(), _sceneEnemies.end(), enemy);
  if (it == _sceneEnemies.end()) return;
  _sceneEnemies.erase(it);
  OnEnemyRemoved.Invoke(enemy);
}

}  // namespace game
