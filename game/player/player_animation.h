#pragma once
// Drives the player's animation state machine from game events, on top of what every character
// shares (game/character/character_animation.h): it starts the punch when a fight is won, lands it
// on the enemy when the punch animation's impact event calls EnemyHit, stumbles on loss of
// strength, plays the finisher and stops animating on failure; footfalls play the "step" sound.
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "game/character/character_animation.h"
#include "game/combat/enemy.h"
#include "game/core/channels.h"
#include "game/core/variables.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class PlayerAnimController : public CharacterAnimationControls {
 public:
  void activated() override;

  // Lands the punch under way; the punch animation's impact event calls it. Without a punch under
  // way it does nothing, so an impact event that fires twice knocks out only once.
  void EnemyHit();

 private:
  friend void registerPlayerAnimation(engine::TypeRegistry&);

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

// The player's animation controller and the footfall sounds; CharacterAnimationControls, their
// base, is registered first.
void registerPlayerAnimation(engine::TypeRegistry& registry);

}  // namespace game
