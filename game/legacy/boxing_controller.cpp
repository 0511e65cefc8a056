/*
 * Casts rays ahead of the character every frame and turns a hit into a boxing pose and, for a bot,
 * a knockout. The controller switches off the bot's collider, lets Bot release its ragdoll and pay
 * a coin, then shrinks the gloves. The player, gloves and money managers are reached through their
 * static instances; a missing one is reported and its share of the work skipped. CameraBehaviour
 * stands apart and eases its own transform towards the character.
 */
#include "game/legacy/boxing_controller.h"

#include <algorithm>

#include "engine/data/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/platform/random.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "game/legacy/config_check.h"
#include "game/legacy/gloves_stacking.h"
#include "game/legacy/money_manager.h"
#include "game/legacy/player_controller.h"

namespace game::legacy {

namespace {
constexpr float kBoxingHold = 0.75f;  // seconds the pose outlasts the last thing in reach
}

void BoxingController::firstFrame() {
  playerController = PlayerController::playerControllerInstance.get();
  if (!playerController) ReportMissingManager(*this, "BoxingController", "PlayerController");
}

void BoxingController::everyFrame() {
  PlayerController* player = playerController.get();
  // Without a player the rays start from this component's own transform, so bots are still hit and
  // only the pose is lost.
  const engine::Transform& body = player ? player->transform() : transform();
  const engine::Vec3 origin = body.position() + body.up() * heightRay;
  const engine::Vec3 side = body.right() * sidesRayDistance;
  const engine::Vec3 forward = body.forward();
  engine::PhysicsWorld& physics = engine::PhysicsWorld::of(world());

  engine::RaycastHit hit;
  bool found = false;
  // Centre, right, then left: the search ends at the nearest ray in this order that hits, so one
  // frame handles at most one target.
  for (const engine::Vec3& from : {origin, origin + side, origin - side}) {
    if (physics.raycast(from, forward, hitRange, hitableLayer, hit)) {
      found = true;
      break;
    }
  }
  engine::Animator* animator = player ? player->charaAnimator.get() : nullptr;
  if (!found) {
    // Counts only time with nothing in reach, since a hit sets it back to 0. At 0.1 s a frame the
    // pose survives seven empty frames (0.7) and drops on the eighth (0.8).
    timeToStopBoxing += world().clock().frameTime();
    if (timeToStopBoxing >= kBoxingHold && animator) animator->setBool("Boxing", false);
    return;
  }
  if (animator) animator->setBool("Boxing", true);
  // What was hit is the body's object when the collider moves with one, as contacts report it.
  engine::SceneObject& target = hit.body ? hit.body->object() : hit.collider->object();
  if (target.compareTag("Bot")) {
    // Off for good: the same bot is never punched twice.
    hit.collider->setEnabled(false);
    if (Bot* bot = target.getComponent<Bot>()) bot->BoxedByPlayer();
    // Comes after the bot has paid its coin: shrinking can end the level, and a win banks the coin
    // count as it stands at that moment.
    if (GlovesStacking* gloves = GlovesStacking::glovesStackingInstance.get()) gloves->GetGloveSizeDown();
    else ReportMissingManager(*this, "BoxingController", "GlovesStacking");
  }
  timeToStopBoxing = 0;
}

void Bot::firstFrame() {
  std::vector<engine::RigidBody*> bodies;
  object().getComponentsInChildren(bodies);
  ragdollRbs.clear();
  for (engine::RigidBody* rb : bodies) {
    rb->setIsKinematic(true);
    ragdollRbs.emplace_back(rb);
  }
}

// The dead flag makes a knockout count once, so repeated calls neither pay a second coin nor throw
// the body again.
void Bot::BoxedByPlayer() {
  if (dead) return;
  // An animator left running would go on posing the bones that physics is about to move.
  if (botAnimator) botAnimator->setEnabled(false);
  const float a = engine::random::range(-1.0f, 1.0f);
  const float b = engine::random::range(-1.0f, 1.0f);
  const engine::Vec3 centre = transform().position() + transform().forward() * a + transform().right() * b;
  for (const auto& ref : ragdollRbs) {
    engine::RigidBody* rb = ref.get();
    if (!rb) continue;
    // Forces do not move a kinematic body, so this has to precede the explosion. Each body draws
    // its own factor: an impactForce of 10 gives 10 to 15.
    rb->setIsKinematic(false);
    rb->addExplosionForce(impactForce * engine::random::range(1.0f, 1.5f), centre, 2.0f, 1.0f, engine::ForceMode::Force);
  }
  if (MoneyManager* money = MoneyManager::moneyManagerInstance.get()) money->WinCoinDuringLevel();
  else ReportMissingManager(*this, "Bot", "MoneyManager");
  dead = true;
}

void CameraBehaviour::physicsStep() {
  if (!characterTransform) return;
  newPos = characterTransform->position();
  // The share of the remaining distance covered in this step. With speedCam 5, a frame of 0.02 s
  // gives 0.1; one of 0.5 s gives 2.5, which the clamp cuts to 1 so the rig lands on the character
  // instead of overshooting.
  const float t = std::clamp(speedCam * world().clock().frameTime(), 0.0f, 1.0f);
  transform().setPosition(glm::mix(transform().position(), newPos, t));
}

void registerBoxing(engine::TypeRegistry& r) {
  r.component<BoxingController>("BoxingController")
      .field("hitRange", &BoxingController::hitRange)
      .field("heightRay", &BoxingController::heightRay)
      .field("sidesRayDistance", &BoxingController::sidesRayDistance)
      .field("hitableLayer", &BoxingController::hitableLayer);
  r.component<Bot>("Bot")
      .field("impactForce", &Bot::impactForce)
      .field("botAnimator", &Bot::botAnimator)
      .op("BoxedByPlayer", &Bot::BoxedByPlayer);
  r.component<CameraBehaviour>("CameraBehaviour")
      .field("speedCam", &CameraBehaviour::speedCam)
      .field("characterTransform", &CameraBehaviour::characterTransform);
}

}  // namespace game::legacy
