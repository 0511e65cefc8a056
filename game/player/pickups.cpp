#include "game/player/pickups.h"

#include <memory>

#include "engine/data/registry.h"
#include "game/core/tween.h"
#include "game/core/while_alive.h"

namespace game {

namespace {
constexpr float kGlideSeconds = 0.5f;
}  // namespace

void MusclePickup::DoAction() {
  if (!_muscleAmount) return;
  const float from = _muscleAmount->Value();
  Quellan::FloatSO* strength = _muscleAmount;
  // Where the glide stood at its previous step; shared because the step callback is copied.
  auto previous = std::make_shared<float>(from);
  Quellan::Tween::Lerp(from, from + _muscleChange, kGlideSeconds,
                       Quellan::WhileAlive(this, [strength, previous](MusclePickup&, float value) {
                         const float delta = value - *previous;
                         // The first step stands where the glide began and the last may repeat
                         // the one before: a write of no change would still be heard as a loss
                         // (a stumble, a drain of the punch force).
                         if (delta == 0) return;
                         *previous = value;
                         strength->Value(strength->Value() + delta);
                       }));
}

void registerPickups(engine::TypeRegistry& r) {
  r.component<MusclePickup>("MusclePickup")
      .field("_muscleChange", &MusclePickup::_muscleChange)
      .field("_muscleAmount", &MusclePickup::_muscleAmount)
      .op("DoAction", &MusclePickup::DoAction);
}

}  // namespace game
