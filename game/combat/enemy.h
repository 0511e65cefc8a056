#pragma once
// An enemy on the track. The level planner writes its planned strength change; the enemy fixes its
// fight strength from that shortly before the player arrives, fights once when the player enters
// its fight volume, and is knocked out as a ragdoll when the player's punch lands on it.
#include <cstdint>
#include <utility>

#include "engine/data/event.h"
#include "engine/data/field_codec.h"
#include "engine/data/wired_event.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "game/core/channels.h"
#include "game/core/variables.h"

namespace engine {
class RigidBody;
class SceneObject;
class TypeRegistry;
}  // namespace engine

namespace game {

class CharacterAnimationControls;
class EnemyHolderSO;
class EventTriggerCollider;
class RagdollEnabler;

// What the level planner may make of an enemy; the enemy itself attaches no behaviour to it.
enum class EnemyType : int32_t {
  Random = 0,          // beatable when needed to fill the beatable count
  GiveStrength = 1,    // always beatable
  RemoveStrength = 2,  // never beatable
};

class Enemy : public engine::Component {
 public:
  EnemyType EnemyPresetType = EnemyType::Random;

  // Negative: the enemy will be that much stronger than the player. Otherwise the strength it is
  // meant to have, never below 1, so a planned share of 0 still makes a beatable enemy.
  float StrengthChange() const { return _strengthChange; }
  void StrengthChange(float value);

  // The fight strength; 0 until it has been set.
  float Strength() const { return _strength; }

  // Raised each time the fight strength has been set.
  engine::Event<> OnStrengthSet;
  // Fired at the knock-out: configured calls, then those added at run time.
  engine::WiredEvent<> OnDefeat;

  // Fixes the fight strength from the player's strength as it is now. A trigger volume in front of
  // the enemy calls it; who entered does not matter.
  void SetStrength(engine::SceneObject* entering);
  // The one fight of this enemy, started by its own fight volume; who entered does not matter.
  void Fight(engine::SceneObject* entering);

  void activated() override;
  void deactivated() override;

 private:
  void LoseFight(Enemy* enemy);
  void OnFinish();

  float _strengthChange = 0;
  float _strength = 0;
  EnemyHolderSO* _enemyHolder = nullptr;
  engine::Ref<EventTriggerCollider> _trigger;
  Quellan::FloatSO* _playerStrength = nullptr;
  // Strength points earlier enemies did not give the player, shared by all enemies. It may go
  // negative when the player meets an enemy it cannot beat.
  Quellan::FloatSO* _missingPoints = nullptr;
  Quellan::IntSO* _coin = nullptr;
  engine::Ref<CharacterAnimationControls> _anim;
  engine::Ref<RagdollEnabler> _ragdoll;
  engine::Ref<engine::RigidBody> _rb;
  // The knock-out impulse, shared by all enemies.
  Quellan::Vector3SO* _throw = nullptr;
  EnemyChannelSO* _playerPunch = nullptr;
  EnemyChannelSO* _enemyHit = nullptr;
  TriggerChannelSO* _playerFail = nullptr;
  bool _finished = false;    // the player has failed: no more fights or strength setting
  bool _fought = false;      // an enemy fights once
  bool _knockedOut = false;  // and goes down once, however often the hit channel names it

  friend void registerEnemyTypes(engine::TypeRegistry&);
};

}  // namespace game

namespace engine {
template <>
struct EnumNames<game::EnemyType> {
  static constexpr bool known = true;
  static constexpr std::pair<game::EnemyType, const char*> names[] = {{game::EnemyType::Random, "Random"},
                                                                      {game::EnemyType::GiveStrength, "GiveStrength"},
                                                                      {game::EnemyType::RemoveStrength, "RemoveStrength"}};
};
}  // namespace engine
