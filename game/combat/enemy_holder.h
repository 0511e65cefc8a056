#pragma once
// The registry of the enemies that are active right now, in order of activation. Enemies put
// themselves in when activated and take themselves out when deactivated, so unloading the level
// scene empties it; the registry itself is a data asset and outlives the scene.
#include <vector>

#include "engine/data/asset.h"
#include "engine/data/wired_event.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class Enemy;

class EnemyHolderSO : public engine::Asset {
 public:
  // A copy, so callers may change it freely.
  std::vector<Enemy*> Enemies() const { return _sceneEnemies; }

  // Appends without looking for an earlier entry: an enemy added twice is listed twice.
  void AddEnemy(Enemy* enemy);
  // Takes out the first entry of `enemy`; an enemy that is not listed changes nothing and fires
  // nothing.
  void RemoveEnemy(Enemy* enemy);

  engine::WiredEvent<Enemy*> OnEnemyAdded;
  engine::WiredEvent<Enemy*> OnEnemyRemoved;

 private:
  std::vector<Enemy*> _sceneEnemies;

  friend void registerEnemyTypes(engine::TypeRegistry&);
};

}  // namespace game
