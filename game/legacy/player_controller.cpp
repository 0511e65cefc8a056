#include "game/legacy/player_controller.h"

#include <algorithm>

#include "engine/data/registry.h"
#include "engine/input/touch_screen.h"
#include "engine/input/touch_ui.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "game/legacy/boss_manager.h"
#include "game/legacy/config_check.h"
#include "game/legacy/level_manager.h"

namespace game::legacy {

engine::Ref<PlayerController> PlayerController::playerControllerInstance;

void PlayerController::created() { playerControllerInstance = this; }

void PlayerController::everyFrame() {
  engine::TouchScreen& touch = engine::TouchScreen::of(world());
  // A tap on a button (the settings gear) is not the tap that sets off the run.
  if (!firstTouch && engine::pressBeganOffButtons(world())) {
    firstTouch = true;
    if (charaAnimator) charaAnimator->setBool("Running", true);
  }
  if (!firstTouch || touch.touchCount() == 0 || touch.screenWidth() <= 0) return;
  pendingSideMove += touch.touch(0).delta.x * playerSideSpeed / static_cast<float>(touch.screenWidth());
}

void PlayerController::physicsStep() {
  if (!firstTouch) return;
  const LevelManager* level = LevelManager::levelManagerInstance.get();
  if (level && level->levelFinished) return;
  engine::CharacterMover* mover = characterController.get();
  if (!mover) return;

  const float dt = world().clock().physicsStepLength();
  if (mover->isGrounded() && movement.y < 0) {
    movement = engine::Vec3(0.0f);
  } else {
    movement.x = 0;
    movement.z = 0;
  }
  movement.y += playerGravity * dt;
  // Raised before it is used, so the very first step already moves.
  progressiveForwardValue = std::clamp(progressiveForwardValue + 2 * dt, 0.0f, 1.0f);
  // The drag is a distance, not a speed: it is not scaled by the step length.
  movement.x += pendingSideMove;
  pendingSideMove = 0;
  movement.z += playerForwardSpeed * progressiveForwardValue * dt;
  mover->move(movement);

  engine::Vec3 p = transform().position();
  if (p.x > clampValueSides) {
    p.x = clampValueSides;
    transform().setPosition(p);
  } else if (p.x < -clampValueSides) {
    p.x = -clampValueSides;
    transform().setPosition(p);
  }
}

void PlayerController::moverHit(const engine::MoverHit& hit) {
  if (!hit.collider || !hit.collider->object().compareTag("End")) return;
  hit.collider->setEnabled(false);
  if (BossManager* boss = BossManager::bossManagerInstance.get()) boss->GoToBoss();
  else ReportMissingManager(*this, "PlayerController", "BossManager");
  setEnabled(false);
}

void registerPlayerController(engine::TypeRegistry& r) {
  // Named apart from the strength runner's PlayerController: both live in one registry.
  r.component<PlayerController>("LegacyPlayerController")
      .ownComponent(&PlayerController::characterController)
      .required()
      // As the strength runner's run speed: 0 never reaches the boss, and far above the shipped 7
      // the runner passes bots between two physics steps.
      .field("playerForwardSpeed", &PlayerController::playerForwardSpeed)
      .positive(100)
      .field("playerSideSpeed", &PlayerController::playerSideSpeed)
      .field("playerGravity", &PlayerController::playerGravity)
      .field("clampValueSides", &PlayerController::clampValueSides)
      .field("charaAnimator", &PlayerController::charaAnimator)
      .required();
}

}  // namespace game::legacy
