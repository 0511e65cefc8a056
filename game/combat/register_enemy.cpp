/*
 * Makes the enemy types known to the type registry: one shared asset and three components, with
 * their configured fields and named operations. It also installs the hook that
 * EnemyChannelSO::Invoke calls to name an enemy in its trace lines, so the channel code itself
 * needs only a forward declaration of Enemy.
 */
#include "game/combat/register_enemy.h"

#include "engine/data/registry.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"
#include "game/character/character_animation.h"
#include "game/combat/enemy.h"
#include "game/combat/enemy_holder.h"
#include "game/combat/enemy_muscle.h"
#include "game/combat/ragdoll_enabler.h"
#include "game/core/physics_relays.h"

namespace game {

// The hook is a static shared by all enemy channels, and a null enemy still reads as an empty
// name.
void registerEnemyTypes(engine::TypeRegistry& r) {
  // Enemy channel trace lines name the enemy by its object.
  EnemyChannelSO::describeEnemy = [](const Enemy* e) { return e ? e->object().name() : std::string(); };

  r.asset<EnemyHolderSO>("EnemyHolderSO")
      .field("OnEnemyAdded", &EnemyHolderSO::OnEnemyAdded)
      .field("OnEnemyRemoved", &EnemyHolderSO::OnEnemyRemoved)
      .op("AddEnemy", &EnemyHolderSO::AddEnemy)
      .op("RemoveEnemy", &EnemyHolderSO::RemoveEnemy);

  // All three settings may be omitted and then keep the header's values: freezing on, a look every
  // 0.25 game seconds, a margin of 1.5 units. StartWatch raises an interval below 0.01, such as 0,
  // to 0.01. The body list and the freeze flags are not fields, since Enable() sets them afresh.
  r.component<RagdollEnabler>("RagdollEnabler")
      .field("_freezeUnseen", &RagdollEnabler::_freezeUnseen)
      .field("_checkInterval", &RagdollEnabler::_checkInterval)
      .field("_viewMargin", &RagdollEnabler::_viewMargin)
      .op("Enable", &RagdollEnabler::Enable)
      .op("DisableChildRbs", &RagdollEnabler::DisableChildRbs)
      .op("EnableChildRbs", &RagdollEnabler::EnableChildRbs);

  // EnemyPresetType, _strengthChange and OnDefeat are the fields that may be left out.
  // StrengthChange goes through a lambda, which fixes the named operation to one float and drops
  // any result.
  r.component<Enemy>("Enemy")
      .field("EnemyPresetType", &Enemy::EnemyPresetType)
      .field("_strengthChange", &Enemy::_strengthChange)
      .field("_enemyHolder", &Enemy::_enemyHolder)
      .required()
      .field("_trigger", &Enemy::_trigger)
      .required()
      .field("_playerStrength", &Enemy::_playerStrength)
      .required()
      .field("_missingPoints", &Enemy::_missingPoints)
      .required()
      .field("_coin", &Enemy::_coin)
      .required()
      .field("_anim", &Enemy::_anim)
      .required()
      .field("_ragdoll", &Enemy::_ragdoll)
      .required()
      .field("_rb", &Enemy::_rb)
      .required()
      .field("_throw", &Enemy::_throw)
      .required()
      .field("OnDefeat", &Enemy::OnDefeat)
      .field("_playerPunch", &Enemy::_playerPunch)
      .required()
      .field("_enemyHit", &Enemy::_enemyHit)
      .required()
      .field("_playerFail", &Enemy::_playerFail)
      .required()
      .opFn("StrengthChange", [](Enemy& e, float value) { e.StrengthChange(value); })
      .op("SetStrength", &Enemy::SetStrength)
      .op("Fight", &Enemy::Fight);

  r.component<EnemyMuscleManager>("EnemyMuscleManager")
      .field("_mesh", &EnemyMuscleManager::_mesh)
      .required()
      .field("_scaled", &EnemyMuscleManager::_scaled)
      .required()
      .field("_maxMuscle", &EnemyMuscleManager::_maxMuscle)
      .required()
      .field("_minScale", &EnemyMuscleManager::_minScale)
      .required()
      .field("_maxScale", &EnemyMuscleManager::_maxScale)
      .required()
      .field("_enemy", &EnemyMuscleManager::_enemy)
      .required()
      .op("SetBody", &EnemyMuscleManager::SetBody);
}

}  // namespace game
