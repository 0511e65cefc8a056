#pragma once
// Strength pickups. Taking one glides the player's strength by a fixed amount over half a second.
// Each step of the glide adds what the glide moved since its previous step, rather than writing
// its own value, so glides that overlap each other, or a fight won during one, add up instead of
// the latest writer erasing the others. Listeners hear a stream of small changes summing to the
// pickup's amount, and never a change of 0.
#include "engine/scene/component.h"
#include "game/core/variables.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class IPickup {
 public:
  virtual ~IPickup() = default;
  virtual void DoAction() = 0;
};

class MusclePickup : public engine::Component, public IPickup {
 public:
  // Wired by the scene (the pickup's trigger volume); hiding the pickup afterwards is the scene's
  // business too. Hide it, do not destroy it: the glide belongs to the pickup and stops with it,
  // so that a glide cut off by a scene reload never reaches into the next attempt.
  void DoAction() override;

  float MuscleChange() const { return _muscleChange; }

 private:
  friend void registerPickups(engine::TypeRegistry&);

  float _muscleChange = 0;
  Quellan::FloatSO* _muscleAmount = nullptr;
};

void registerPickups(engine::TypeRegistry& registry);

}  // namespace game
