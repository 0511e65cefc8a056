/*
 * Plays the boss ending of a level. GoToBoss starts a routine that celebrates, walks the character
 * over and calls StartBossFight; from then on everyFrame turns screen presses into punches through
 * HitBoss. Each hit shrinks the boss until its x scale reaches 1 or less, which ends the fight and
 * wins the level a second later through BossFinished. The walkStarted and bossDown flags are never
 * cleared by these methods, so one component walks and wins once.
 */
#include "game/legacy/boss_manager.h"

#include "engine/data/registry.h"
#include "engine/input/touch_screen.h"
#include "engine/platform/haptics.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "game/legacy/boxing_controller.h"
#include "game/legacy/config_check.h"
#include "game/legacy/gloves_stacking.h"
#include "game/legacy/level_manager.h"
#include "game/legacy/money_manager.h"

namespace game::legacy {

engine::Ref<BossManager> BossManager::bossManagerInstance;

// With several managers, the one created last is the one found through the static reference.
void BossManager::created() { bossManagerInstance = this; }

void BossManager::GoToBoss() {
  // Two arrivals would walk the character twice and open the fight twice.
  if (walkStarted) return;
  walkStarted = true;
  startRoutine(GoToBossRoutine());
}

engine::Routine BossManager::GoToBossRoutine() {
  if (confettisFX) confettisFX->play();
  if (playerAnimator) {
    playerAnimator->setBool("Running", false);
    playerAnimator->setBool("Victory", true);
  }
  engine::haptics::pulse(engine::HapticPulse::Success);
  co_await engine::Seconds{1.4f};

  if (playerAnimator) {
    playerAnimator->setBool("Victory", false);
    playerAnimator->setBool("Walk", true);
  }
  if (playerTransform && newPosChara) {
    const engine::Vec3 start = playerTransform->position();
    const engine::Vec3 spot = newPosChara->position();
    // Height is kept from the start, so the walk moves the character only across the ground plane.
    const engine::Vec3 target(spot.x, start.y, spot.z);
    const float step = world().clock().physicsStepLength();
    // One pass runs per physics step, so f counts seconds walked: halfway through timeToGoToBoss
    // the blend is 0.5. A time of 0 or less skips the loop, and with it the division.
    for (float f = 0; f < timeToGoToBoss; f += step) {
      // The character may vanish during any wait, so it is tested again after each one; leaving
      // here also skips the fight.
      if (!playerTransform) co_return;
      playerTransform->setPosition(glm::mix(start, target, engine::clamp01(f / timeToGoToBoss)));
      co_await engine::PhysicsStep{};
    }
    // The last pass stops just short of a full blend, so the exact spot is set here.
    if (playerTransform) playerTransform->setPosition(target);
  }
  StartBossFight();
}

void BossManager::StartBossFight() {
  if (playerAnimator) {
    playerAnimator->setBool("Walk", false);
    playerAnimator->setBool("IdleBoxing", true);
  }
  fighting = true;
}

void BossManager::everyFrame() {
  currentHitCd += world().clock().frameTime();
  // The cooldown is tested before the press, so a tap that comes too early is dropped, not saved
  // for later. Time also adds up outside the fight, which can let the first punch land at once.
  if (!fighting || currentHitCd < cdBetweenHits) return;
  if (!engine::TouchScreen::of(world()).pressBeganThisFrame()) return;
  if (playerAnimator) playerAnimator->setTrigger(left ? "Right" : "Left");
  left = !left;
  HitBoss();
}

void BossManager::HitBoss() {
  // One boss, one fall: a hit after the final one (a wired call, a fight opened again) must not
  // knock it out again or win the level twice.
  if (bossDown || !bossVisual) return;
  const engine::Vec3 scale = bossVisual->localScale() - engine::Vec3(bossScaleDownByHit);
  bossVisual->setLocalScale(scale);
  // From a scale of 2 with 0.25 taken per hit, the fourth hit reaches 1 and is the knockout. That
  // hit returns early, without the coin, the glove change or the Hit animation.
  if (scale.x <= 1) {
    bossDown = true;
    if (boss) boss->BoxedByPlayer();
    fighting = false;
    world().callLater(
        1.0f, [this] { BossFinished(); }, this);
    return;
  }
  if (MoneyManager* money = MoneyManager::moneyManagerInstance.get()) money->WinCoinDuringLevel();
  else ReportMissingManager(*this, "BossManager", "MoneyManager");
  if (GlovesStacking* gloves = GlovesStacking::glovesStackingInstance.get()) gloves->GetGloveSizeDown();
  else ReportMissingManager(*this, "BossManager", "GlovesStacking");
  if (bossAnimator) bossAnimator->setTrigger("Hit");
  // Restarted here rather than in everyFrame, so a hit from a wired call delays the next punch as
  // well.
  currentHitCd = 0;
}

void BossManager::BossFinished() {
  if (LevelManager* level = LevelManager::levelManagerInstance.get()) level->Win();
  else ReportMissingManager(*this, "BossManager", "LevelManager");
}

// Only the three numbers are optional.
void registerBossManager(engine::TypeRegistry& r) {
  r.component<BossManager>("BossManager")
      .field("timeToGoToBoss", &BossManager::timeToGoToBoss)
      .field("bossScaleDownByHit", &BossManager::bossScaleDownByHit)
      .field("cdBetweenHits", &BossManager::cdBetweenHits)
      .field("playerTransform", &BossManager::playerTransform)
      .required()
      .field("newPosChara", &BossManager::newPosChara)
      .required()
      .field("bossVisual", &BossManager::bossVisual)
      .required()
      .field("playerAnimator", &BossManager::playerAnimator)
      .required()
      .field("bossAnimator", &BossManager::bossAnimator)
      .required()
      .field("boss", &BossManager::boss)
      .required()
      .field("confettisFX", &BossManager::confettisFX)
      .required()
      .op("GoToBoss", &BossManager::GoToBoss)
      .op("StartBossFight", &BossManager::StartBossFight)
      .op("HitBoss", &BossManager::HitBoss)
      .op("BossFinished", &BossManager::BossFinished);
}

}  // namespace game::legacy
