#pragma once
// A solid collider that lands hits on enemies (a glove, say): the first touch of any part of an
// enemy raises the hit channel with that enemy and knocks the enemy's own body away from the
// collider. Each enemy counts once for the collider's whole life.
#include <set>
#include <utility>

#include "engine/scene/component.h"
#include "game/core/channels.h"

namespace engine {
struct Contact;
class TypeRegistry;
}  // namespace engine

namespace game {

class HtCollider : public engine::Component {
 public:
  void contactBegin(const engine::Contact& contact) override;

 private:
  friend void registerCombatTypes(engine::TypeRegistry&);

  EnemyChannelSO* _enemyHit = nullptr;
  // By handle rather than address: a new enemy built where a destroyed one lived is a new enemy.
  std::set<std::pair<uint32_t, uint32_t>> _hitEnemies;
};

}  // namespace game
