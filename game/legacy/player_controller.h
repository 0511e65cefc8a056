#pragma once
// The glove runner's character: idle until the first press, then it runs forward on its own
// (ramping to full speed in half a second) and slides sideways with the finger between two side
// limits. Touching the "End" collider hands it over to the boss fight. This is the old loop's own
// controller; the strength runner's is another class.
#include "engine/anim/animator.h"
#include "engine/physics/character_mover.h"
#include "engine/platform/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {
class TypeRegistry;
}

namespace game::legacy {

class PlayerController : public engine::Component {
 public:
  static engine::Ref<PlayerController> playerControllerInstance;

  float playerForwardSpeed = 0;
  float playerSideSpeed = 0;
  float playerGravity = 0;
  float clampValueSides = 0;
  engine::Ref<engine::Animator> charaAnimator;
  engine::Ref<engine::CharacterMover> characterController;
  engine::Vec3 movement{0.0f};
  float progressiveForwardValue = 0;
  bool firstTouch = false;

  void created() override;
  void everyFrame() override;
  void physicsStep() override;
  void moverHit(const engine::MoverHit& hit) override;

  // Sideways travel the finger asked for since the last physics step, in world units.
  float PendingSideMove() const { return pendingSideMove; }

 private:
  // The finger moves in frames, the character in physics steps; a frame may hold none or several
  // of them. Summing here and spending it once keeps every drag whole and counted once.
  float pendingSideMove = 0;
};

void registerPlayerController(engine::TypeRegistry& registry);

}  // namespace game::legacy
