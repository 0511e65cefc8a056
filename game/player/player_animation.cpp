#include "game/player/player_animation.h"

#include "engine/data/registry.h"
#include "game/audio/sound_manager.h"

namespace game {

// --- PlayerAnimController ---------------------------------------------------------------------

// Every channel is optional: a character in a showcase may only ever punch.
void PlayerAnimController::activated() {
  listen(_startTrigger, engine::bind<&PlayerAnimController::OnStart>(this));
  if (_strength) listen(_strength->OnChange, engine::bind<&PlayerAnimController::OnDamage>(this));
  listen(_punchTrigger, engine::bind<&PlayerAnimController::PunchEnemy>(this));
  listen(_finishPunchTrigger, engine::bind<&PlayerAnimController::Finisher>(this));
  listen(_failTrigger, engine::bind<&PlayerAnimController::Fail>(this));
}

void PlayerAnimController::OnStart() { _started = true; }

// A change of exactly 0 (an even fight) stumbles too; a hit that ends the run does not.
void PlayerAnimController::OnDamage(float change) {
  if (change > 0 || !_started || !_strength || _strength->Value() <= 0) return;
  if (engine::Animator* animator = _animator.get()) animator->play(_stumble);
}

void PlayerAnimController::PunchEnemy(Enemy* enemy) {
  // A second win before the first punch landed: the first enemy goes down now.
  if (_selEnemy) EnemyHit();
  _selEnemy = enemy;
  Punch();
}

void PlayerAnimController::EnemyHit() {
  Enemy* enemy = _selEnemy.get();
  if (!enemy) return;
  // Cleared before the raise: whatever the knock-out sets off (a new fight won from inside it)
  // starts a punch of its own that this one must not wipe.
  _selEnemy.reset();
  if (_enemyHit) _enemyHit->Invoke(enemy);
}

void PlayerAnimController::Finisher() {
  if (engine::Animator* animator = _animator.get()) animator->play(_finishPunch);
}

void PlayerAnimController::Fail() { Disable(); }

// --- StepManager ------------------------------------------------------------------------------

void StepManager::TriggerSound() { SoundManager::Play("step", 1, true, 1, 0.1f, 0.5f); }

void registerPlayerAnimation(engine::TypeRegistry& r) {
  registerCharacterAnimation(r);
  r.component<PlayerAnimController>("PlayerAnimController")
      .base<CharacterAnimationControls>()
      .field("_strength", &PlayerAnimController::_strength)
      .field("_stumble", &PlayerAnimController::_stumble)
      .field("_finishPunch", &PlayerAnimController::_finishPunch)
      .field("_punchTrigger", &PlayerAnimController::_punchTrigger)
      .field("_enemyHit", &PlayerAnimController::_enemyHit)
      .field("_failTrigger", &PlayerAnimController::_failTrigger)
      .field("_startTrigger", &PlayerAnimController::_startTrigger)
      .field("_finishPunchTrigger", &PlayerAnimController::_finishPunchTrigger)
      .op("EnemyHit", &PlayerAnimController::EnemyHit);
  r.component<StepManager>("StepManager").op("TriggerSound", &StepManager::TriggerSound);
}

}  // namespace game
