#include "game/combat/register_enemy.h"

#include "engine/data/registry.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"
#include "game/combat/enemy.h"
#include "game/combat/enemy_holder.h"
#include "game/combat/enemy_muscle.h"
#include "game/combat/ragdoll_enabler.h"
#include "game/core/physics_relays.h"
#include "game/character/character_animation.h"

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

  r.component<RagdollEnabler>("RagdollEnabler")
      .field("_freezeUnseen", &RagdollEnabler::_freezeUnseen)
      .field("_checkInterval", &RagdollEnabler::_checkInterval)
      .field("_viewMargin", &RagdollEnabler::_viewMargin)
      .op("Enable", &RagdollEnabler::Enable)
      .op("DisableChildRbs", &RagdollEnabler::DisableChildRbs)
      .op("EnableChildRbs", &RagdollEnabler::EnableChildRbs);

  r.component<Enemy>("Enemy")
      .field("EnemyPresetType", &Enemy::EnemyPresetType)
      .field("_strengthChange", &Enemy::_strengthChange)
      .field("_enemyHolder", &Enemy::_enemyHolder)
      .field("_trigger", &Enemy::_trigger)
      .field("_playerStrength", &Enemy::_playerStrength)
      .field("_missingPoints", &Enemy::_missingPoints)
      .field("_coin", &Enemy::_coin)
      .field("_anim", &Enemy::_anim)
      .field("_ragdoll", &Enemy::_ragdoll)
      .field("_rb", &Enemy::_rb)
      .field("_throw", &Enemy::_throw)
      .field("OnDefeat", &Enemy::OnDefeat)
      .field("_playerPunch", &Enemy::_playerPunch)
      .field("_enemyHit", &Enemy::_enemyHit)
      .field("_playerFail", &Enemy::_playerFail)
      .opFn("StrengthChange", [](Enemy& e, float value) { e.StrengthChange(value); })
      .op("SetStrength", &Enemy::SetStrength)
      .op("Fight", &Enemy::Fight);

  r.component<EnemyMuscleManager>("EnemyMuscleManager")
      .field("_mesh", &EnemyMuscleManager::_mesh)
      .field("_scaled", &EnemyMuscleManager::_scaled)
      .field("_maxMuscle", &EnemyMuscleManager::_maxMuscle)
      .field("_minScale", &EnemyMuscleManager::_minScale)
      .field("_maxScale", &EnemyMuscleManager::_maxScale)
      .field("_enemy", &EnemyMuscleManager::_enemy)
      .op("SetBody", &EnemyMuscleManager::SetBody);
}

}  // namespace game
