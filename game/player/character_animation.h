#pragma once
// Drives the characters' animation state machines from game events and adds the feel of a hit:
// a camera shake and the "hit" sound with every punch, the "step" sound with every footfall.
//
// CharacterAnimationControls serves every character (the player and each enemy): a punch by
// trigger and a punch by random state. PlayerAnimController adds the player's side: it starts the
// punch when a fight is won, lands it on the enemy when the punch animation's impact event calls
// EnemyHit, stumbles on loss of strength, plays the finisher and stops animating on failure.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/vcam/impulse.h"
#include "game/combat/enemy.h"
#include "game/core/channels.h"
#include "game/core/variables.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class CharacterAnimationControls : public engine::Component {
 public:
  void created() override;

  // Switches the state machine off, so it stops driving the skeleton (a ragdoll takes over).
  void Disable();
  void Punch();
  // An enemy that wins a fight punches back with one of its punch states.
  void PunchRand();

 protected:
  void HitFeel();

  engine::Ref<engine::Animator> _animator;
  std::string _punchAnimTrigger;
  std::vector<std::string> _punchAnims;
  engine::Ref<engine::ImpulseSource> _impulse;

 private:
  friend void registerCharacterAnimation(engine::TypeRegistry&);
  bool _reportedNoImpulse = false;
};

class PlayerAnimController : public CharacterAnimationControls {
 public:
  void activated() override;

  // Lands the punch under way; the punch animation's impact event calls it. Without a punch under
  // way it does nothing, so an impact event that fires twice knocks out only once.
  void EnemyHit();

 private:
  friend void registerCharacterAnimation(engine::TypeRegistry&);

  void OnStart();
  void OnDamage(float change);
  void PunchEnemy(Enemy* enemy);
  void Finisher();
  void Fail();

  Quellan::FloatSO* _strength = nullptr;
  std::string _stumble;
  std::string _finishPunch;
  EnemyChannelSO* _punchTrigger = nullptr;
  EnemyChannelSO* _enemyHit = nullptr;
  TriggerChannelSO* _failTrigger = nullptr;
  TriggerChannelSO* _startTrigger = nullptr;
  TriggerChannelSO* _finishPunchTrigger = nullptr;
  bool _started = false;
  // The enemy whose punch is under way. A Ref, because the enemy may be gone (its scene
  // reloaded) before the impact event comes; it then reads as no punch at all.
  engine::Ref<Enemy> _selEnemy;
};

// On the player's animated object: the run animation's footfall events call TriggerSound.
class StepManager : public engine::Component {
 public:
  void TriggerSound();
};

void registerCharacterAnimation(engine::TypeRegistry& registry);

}  // namespace game
