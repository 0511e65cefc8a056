#include "game/combat/register_enemy.h"

#include "engine/data/registry.h"
#include "engine/scene/scene_object.h"
#include "game/combat/enemy.h"
#include "game/combat/enemy_holder.h"

namespace game {

void registerEnemyTypes(engine::TypeRegistry& r) {
  if (r.find<Enemy>()) return;

  // Enemy channel trace lines name the enemy by its object.
  EnemyChannelSO::describeEnemy = [](const Enemy* e) { return e ? e->object().name() : std::string(); };

  r.asset<EnemyHolderSO>("EnemyHolderSO")
      .field("OnEnemyAdded", &EnemyHolderSO::OnEnemyAdded)
      .field("OnEnemyRemoved", &EnemyHolderSO::OnEnemyRemoved)
      .op("AddEnemy", &EnemyHolderSO::AddEnemy)
      .op("RemoveEnemy", &EnemyHolderSO::RemoveEnemy);

  // _trigger, _anim, _ragdoll and _rb join the configured fields together with the fight, whose
  // relay, animation controls, ragdoll switch and body they are.
  r.component<Enemy>("Enemy")
      .field("EnemyPresetType", &Enemy::EnemyPresetType)
      .field("_strengthChange", &Enemy::_strengthChange)
      .field("_enemyHolder", &Enemy::_enemyHolder)
      .field("_playerStrength", &Enemy::_playerStrength)
      .field("_missingPoints", &Enemy::_missingPoints)
      .field("_coin", &Enemy::_coin)
      .field("_throw", &Enemy::_throw)
      .field("OnDefeat", &Enemy::OnDefeat)
      .field("_playerPunch", &Enemy::_playerPunch)
      .field("_enemyHit", &Enemy::_enemyHit)
      .field("_playerFail", &Enemy::_playerFail)
      .opFn("StrengthChange", [](Enemy& e, float value) { e.StrengthChange(value); });
}

}  // namespace game
