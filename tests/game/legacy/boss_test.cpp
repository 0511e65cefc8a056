/*
 * Plays the boss part of a round in the whole game scene: the arrival and walk, the punches, and
 * the two ways to win, by shrinking the boss below scale 1 or by wearing out the gloves. Touches
 * and frames drive the managers, and the tests read scales, animator states, coins and the money
 * on disk. Times are counted in frames of 1/16 s; press() runs two of them, so it moves the clock
 * by 0.125 s.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/legacy/boss_manager.h"
#include "game/legacy/boxing_controller.h"
#include "game/legacy/gloves_stacking.h"
#include "game/legacy/level_manager.h"
#include "game/legacy/money_manager.h"
#include "game/legacy/player_controller.h"
#include "legacy_fixture.h"

using namespace engine;
using game::legacy::BossManager;
using game::legacy::GlovesStacking;
using game::legacy::LevelManager;
using game::legacy::MoneyManager;

namespace {

constexpr double kDt = 1.0 / 16;  // exact in binary; four physics steps of 1/64 a frame

class Boss : public legacy_test::GameFixture {
 protected:
  Boss() {
    t.world.clock().setPhysicsStepLength(1.0f / 64);
    startGame(kDt);
  }
  BossManager& boss() { return *BossManager::bossManagerInstance; }
  LevelManager& level() { return *LevelManager::levelManagerInstance; }
  int coins() { return MoneyManager::moneyManagerInstance->currentMoneyWonInLevel; }
  float gloveSize() { return GlovesStacking::glovesStackingInstance->GloveSize(); }
  float bossScale() { return boss().bossVisual->localScale().x; }
  Transform& runner() { return *boss().playerTransform; }
  Animator& chara() { return *boss().playerAnimator; }
  // A press in the next frame, its lift in the one after.
  void press() {
    tap();
    t.frame(kDt);
    t.frame(kDt);
  }
  void setGloves(float size) {
    GlovesStacking::glovesStackingInstance->rightGlove->setLocalScale(Vec3(size));
    GlovesStacking::glovesStackingInstance->leftGlove->setLocalScale(Vec3(size));
  }
  // What the runner's "End" collider does before the arrival.
  void arrive() {
    runner().object().getComponent<game::legacy::PlayerController>()->setEnabled(false);
    boss().GoToBoss();
  }
  void fight() {
    // Opens the fight without the walk. Six frames are 0.375 s, the gap at which the cooldown test
    // sees a tap accepted again.
    boss().StartBossFight();
    t.frames(6, kDt);  // the cooldown has run since the scene started
  }
};

TEST_F(Boss, TheArrivalCelebratesWalksToTheSpotInPhysicsStepsAndOpensTheFight) {
  auto* confetti = boss().confettisFX.get();
  chara().setBool("Running", true);
  // Empties the record, so the later read shows the arrival's pulse alone.
  pulses();
  arrive();
  EXPECT_TRUE(confetti->isPlaying());
  EXPECT_FALSE(chara().getBool("Running"));
  EXPECT_TRUE(chara().getBool("Victory"));
  EXPECT_EQ(pulses(), std::vector<HapticPulse>{HapticPulse::Success});

  const Vec3 start = runner().position();
  t.frames(22, kDt);  // 1.375 s
  EXPECT_TRUE(chara().getBool("Victory"));
  EXPECT_EQ(runner().position(), start);
  press();  // ignored: the fight is not open yet
  t.frames(10, kDt);
  EXPECT_FALSE(chara().getBool("Victory"));
  EXPECT_TRUE(chara().getBool("Walk"));
  const Vec3 mid = runner().position();
  EXPECT_GT(mid.z, start.z);
  EXPECT_LT(mid.z, 20);
  EXPECT_FLOAT_EQ(mid.y, start.y) << "the walk keeps the character's height";
  EXPECT_FALSE(boss().fighting);
  EXPECT_EQ(bossScale(), 2) << "taps during the walk do nothing";

  t.frames(16, kDt);  // the 1.5 s walk is over
  // x and z come from Spot, which stands at height 5; the runner keeps its own height.
  EXPECT_EQ(runner().position(), Vec3(1, start.y, 20)) << "on the spot exactly";
  EXPECT_TRUE(boss().fighting);
  EXPECT_FALSE(chara().getBool("Walk"));
  EXPECT_TRUE(chara().getBool("IdleBoxing"));
}

TEST_F(Boss, OnlyTheFirstArrivalRequestWalks) {
  pulses();
  arrive();
  boss().GoToBoss();
  t.frames(10, kDt);
  boss().GoToBoss();
  EXPECT_EQ(pulses(), std::vector<HapticPulse>{HapticPulse::Success});
  t.frames(48, kDt);
  EXPECT_TRUE(boss().fighting);
  EXPECT_EQ(runner().position().z, 20);
}

TEST_F(Boss, AtScale2TheFifthTapIsTheFinalHitAndTheLevelIsWonASecondLater) {
  setGloves(3);
  fight();
  float expected = 2;
  const char* const punches[] = {"Left", "Right", "Left", "Right"};
  for (int hit = 1; hit <= 4; ++hit) {
    SCOPED_TRACE(hit);
    press();
    expected -= 0.2f;
    EXPECT_EQ(bossScale(), expected);
    EXPECT_EQ(chara().currentStateName(), punches[hit - 1]);
    EXPECT_EQ(boss().bossAnimator->currentStateName(), "Hit");
    EXPECT_EQ(coins(), hit);
    EXPECT_NEAR(gloveSize(), 3 - 0.2f * float(hit), 1e-5f);
    // The press took two frames, so four more put 0.375 s between hits, enough for the cooldown.
    t.frames(4, kDt);
  }
  press();
  expected -= 0.2f;
  ASSERT_LT(expected, 1.0f) << "single precision takes 1.2 - 0.2 just under 1";
  EXPECT_EQ(bossScale(), expected);
  EXPECT_EQ(chara().currentStateName(), "Left");
  EXPECT_TRUE(boss().boss->dead);
  EXPECT_FALSE(boss().fighting);
  EXPECT_EQ(coins(), 5) << "the knock-out pays the fifth coin";
  EXPECT_NEAR(gloveSize(), 2.2f, 1e-5f) << "the final hit does not wear the gloves";
  // The hit lands in the first of press()'s two frames, so 1 + 14 frames make 0.9375 s, and two
  // more go past the full second.
  t.frames(14, kDt);  // 0.9375 s after the final hit
  EXPECT_FALSE(level().levelFinished);
  t.frames(2, kDt);
  EXPECT_TRUE(level().levelFinished) << "a second after the final hit";
  EXPECT_EQ(prefsFile.intOnDisk("Money"), 5);
}

TEST_F(Boss, TapsInsideTheCooldownAreIgnoredAndItCountsFromTheLastHit) {
  fight();
  press();
  ASSERT_EQ(coins(), 1) << "the first tap of the fight counts";
  press();  // 0.125 s after the hit
  press();  // 0.25 s
  EXPECT_EQ(coins(), 1);
  // If ignored taps restarted the cooldown, this one would come only 0.125 s after the last and be
  // ignored too.
  press();  // 0.375 s
  EXPECT_EQ(coins(), 2);
  EXPECT_EQ(chara().currentStateName(), "Right") << "an ignored tap does not flip the punch";
}

TEST_F(Boss, GlovesRunningOutOnAHitWinAtOnceAndLaterTapsDoNothing) {
  // One hit takes 0.2 off, and 0.9 is under the scene's smallest glove size of 1, so the gloves
  // end the fight while the boss is still at 1.8.
  setGloves(1.1f);
  fight();
  press();
  EXPECT_TRUE(level().levelFinished);
  EXPECT_FALSE(boss().fighting);
  EXPECT_EQ(prefsFile.intOnDisk("Money"), 1);
  for (int i = 0; i < 3; ++i) {
    // Waits out the cooldown, so the closed fight is what stops each tap.
    t.frames(6, kDt);
    press();
  }
  EXPECT_FLOAT_EQ(bossScale(), 1.8f);
  EXPECT_EQ(coins(), 1);
}

TEST_F(Boss, ThereIsNoSecondFinalHit) {
  setGloves(3);
  // Called directly, HitBoss asks for neither an open fight nor a cooldown: five calls with no
  // frame between them bring the scale from 2 to just under 1.
  for (int i = 0; i < 5; ++i) boss().HitBoss();
  const float down = bossScale();
  ASSERT_TRUE(boss().BossDown());
  boss().HitBoss();
  boss().StartBossFight();  // a fight opened again by a wired call
  t.frames(6, kDt);
  press();
  EXPECT_EQ(bossScale(), down);
  EXPECT_EQ(coins(), 5);
  // With the 8 frames above, 1.75 s have passed since the knock-out, well past the one-second
  // delay.
  t.frames(20, kDt);
  EXPECT_TRUE(level().levelFinished);
  EXPECT_EQ(prefsFile.intOnDisk("Money"), 5) << "booked once";
}

}  // namespace
