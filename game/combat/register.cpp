/*
 * Describes the combat components to the engine's type registry, so that content can fill their
 * fields and wired calls can reach their operations by name. The enemy types go in first through
 * registerEnemyTypes, then each component here gets one chain of field and op calls. The quoted
 * strings are the names content uses; renaming a C++ member leaves them as they are, while
 * changing a string cuts off the content written with it.
 */
#include "game/combat/register.h"

#include "engine/data/registry.h"
#include "engine/render/particles.h"
#include "game/combat/champ.h"
#include "game/combat/hit_force.h"
#include "game/combat/ht_collider.h"
#include "game/combat/register_enemy.h"

namespace game {

void registerCombatTypes(engine::TypeRegistry& r) {
  registerEnemyTypes(r);
  // Registering again would rebuild the type records that loaded wired calls point into.

  r.component<HitForceManager>("HitForceManager")
      .field("_strength", &HitForceManager::_strength)
      .required()
      .field("_force", &HitForceManager::_force)
      .required()
      .field("_maxForce", &HitForceManager::_maxForce)
      .required()
      .field("_forceAdd", &HitForceManager::_forceAdd)
      .required()
      .field("_hit", &HitForceManager::_hit)
      .required()
      .field("_secondPhase", &HitForceManager::_secondPhase)
      .required()
      .field("_fail", &HitForceManager::_fail)
      .required()
      .field("_end", &HitForceManager::_end)
      .required();

  // required() belongs to the field just before it, so _particles, _force and _maxForce must be
  // configured, while _treshold and the scale and emission limits may be left out.
  r.component<GloveFireManager>("GloveFireManager")
      .field("_particles", &GloveFireManager::_particles)
      .required()
      .field("_force", &GloveFireManager::_force)
      .required()
      .field("_maxForce", &GloveFireManager::_maxForce)
      .required()
      .field("_treshold", &GloveFireManager::_treshold)
      .field("_minScale", &GloveFireManager::_minScale)
      .field("_maxScale", &GloveFireManager::_maxScale)
      .field("_minEmission", &GloveFireManager::_minEmission)
      .field("_maxEmission", &GloveFireManager::_maxEmission);

  // Only the channel is configured; _hitEnemies is run-time state and stays unregistered. Taking
  // the address of a private member compiles because HtCollider befriends this function.
  r.component<HtCollider>("HtCollider").field("_enemyHit", &HtCollider::_enemyHit).required();

  r.component<Champ>("Champ")
      .field("_strength", &Champ::_strength)
      .required()
      .field("_force", &Champ::_force)
      .required()
      .field("_maxVelocity", &Champ::_maxVelocity)
      .required()
      .op("Throw", &Champ::Throw)
      .op("Stop", &Champ::Stop);

  r.component<SetEnemyThrow>("SetEnemyThrow")
      .field("_throw", &SetEnemyThrow::_throw)
      .required()
      .field("_firstValue", &SetEnemyThrow::_firstValue)
      .field("_secondValue", &SetEnemyThrow::_secondValue)
      .field("_thirdValue", &SetEnemyThrow::_thirdValue)
      .op("SetFirstThrow", &SetEnemyThrow::SetFirstThrow)
      .op("SetSecondThrow", &SetEnemyThrow::SetSecondThrow)
      .op("SetThirdThrow", &SetEnemyThrow::SetThirdThrow);
}

}  // namespace game
