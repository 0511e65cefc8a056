#pragma once
// The champion the finisher launches over the multiplier row. Every body of its ragdoll gets the
// same velocity, so the figure flies as one piece: up, and forward with the force and the player's
// strength.
#include "engine/scene/component.h"
#include "game/core/variables.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class Champ : public engine::Component {
 public:
  void Throw();
  // The plate it lands on calls this: a small hop, no more travel.
  void Stop();

 private:
  friend void registerCombatTypes(engine::TypeRegistry&);

  Quellan::FloatSO* _strength = nullptr;
  Quellan::FloatSO* _force = nullptr;
  Quellan::FloatSO* _maxVelocity = nullptr;
};

// Picks which of three impulses the next knocked-out enemy receives, so the finisher's punches can
// throw differently from one to the next.
class SetEnemyThrow : public engine::Component {
 public:
  void SetFirstThrow();
  void SetSecondThrow();
  void SetThirdThrow();

 private:
  friend void registerCombatTypes(engine::TypeRegistry&);

  Quellan::Vector3SO* _throw = nullptr;
  engine::Vec3 _firstValue{0.0f};
  engine::Vec3 _secondValue{0.0f};
  engine::Vec3 _thirdValue{0.0f};
};

}  // namespace game
