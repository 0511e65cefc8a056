/*
 * Plays the running part of a level in a spawned game: the first press, forward and sideways
 * movement, gloves, bots, the end of the track and the camera rig. Frames and physics steps have
 * the same length, 1/64 s, so a test can advance step by step and compare exact distances. Within
 * a frame the step runs before the touch is read, so a press or drag moves the character one step
 * later. The managers are reached through their static instances, so a test that spawns the game
 * again works on the new one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/legacy/boss_manager.h"
#include "game/legacy/boxing_controller.h"
#include "game/legacy/gloves_stacking.h"
#include "game/legacy/level_manager.h"
#include "game/legacy/money_manager.h"
#include "game/legacy/object_pooler.h"
#include "game/legacy/player_controller.h"
#include "game/legacy/screen_point.h"
#include "legacy_fixture.h"

using namespace engine;
using game::legacy::BossManager;
using game::legacy::Bot;
using game::legacy::GlovesStacking;
using game::legacy::LevelManager;
using game::legacy::MoneyManager;
using game::legacy::ObjectPooler;
using game::legacy::PlayerController;
using game::legacy::ScreenPoint;

namespace {

constexpr float kStep = 1.0f / 64;  // exact in binary, so the ramp's quarter and half seconds are whole steps

class Runner : public legacy_test::GameFixture {
 protected:
  Runner() {
    // The clock's step and the frame length given to startGame have to match, or whole frames
    // would no longer hold exactly one step each.
    t.world.clock().setPhysicsStepLength(kStep);
    startGame(kStep);
  }
  PlayerController& player() { return *PlayerController::playerControllerInstance; }
  GlovesStacking& gloves() { return *GlovesStacking::glovesStackingInstance; }
  Vec3 position() { return player().transform().position(); }
  Animator& chara() { return *player().charaAnimator; }
  // Puts a finger down and keeps it there; the press shows in the frame this runs.
  void hold(float x) {
    // The finger keeps the id 99 and is not lifted, so dragTo can move it. Call hold() before
    // dragTo().
    touch().fingerDown(99, x, 480);
    t.physicsStep();
  }
  // Moves the held finger to x; the move shows in the next frame.
  void dragTo(float x) { touch().fingerMove(99, x, 480); }
  void setGloves(float size) {
    // Writes the scales directly, without the growth and limits of a pickup, so a test can begin
    // just beside a limit.
    gloves().rightGlove->setLocalScale(Vec3(size));
    gloves().leftGlove->setLocalScale(Vec3(size));
  }
  // Steps until `done` holds, at most two seconds of steps.
  template <class F>
  void stepUntil(F done) {
    // Running out of steps is silent, so callers assert the condition again afterwards.
    for (int i = 0; i < 128 && !done(); ++i) t.physicsStep();
  }
};

TEST_F(Runner, NothingMovesBeforeTheFirstPressWhichSetsRunningOnce) {
  const Vec3 start = position();
  for (int i = 0; i < 20; ++i) t.physicsStep();
  EXPECT_EQ(position(), start);
  EXPECT_FALSE(chara().getBool("Running"));

  tap();
  t.physicsStep();
  EXPECT_TRUE(player().firstTouch);
  EXPECT_TRUE(chara().getBool("Running"));
  // The flag is cleared by hand so that a second press setting it again would show.
  chara().setBool("Running", false);
  tap();
  t.physicsStep();
  // A second step gives the press, read at the end of the step before, the chance to act.
  t.physicsStep();
  EXPECT_FALSE(chara().getBool("Running")) << "only the first press starts the run";
  EXPECT_GT(position().z, start.z);
}

// A press on a button (the settings gear) belongs to the button: the run starts from the next press
// that lands anywhere else.
TEST_F(Runner, APressOnAButtonDoesNotSetOffTheRun) {
  engine::SceneObject& canvas = t.make("Gear Canvas");
  canvas.addComponent<engine::ui::Canvas>();
  engine::SceneObject& gear = t.make("Gear", &canvas.transform());
  auto& r = gear.addComponent<engine::ui::UiRect>();
  // With anchors and pivot at (1, 1) on a 540 by 960 screen, the 80 pixel square covers x 460 to
  // 540 and y 880 to 960. The tap at (500, 920) hits its middle, the one at (270, 300) misses it.
  r.anchorMin = r.anchorMax = r.pivot = {1, 1};
  r.size = {80, 80};
  gear.addComponent<engine::ui::Button>();
  const Vec3 start = position();

  tap(500, 920);
  for (int i = 0; i < 10; ++i) t.physicsStep();
  EXPECT_FALSE(player().firstTouch);
  EXPECT_EQ(position(), start);
  tap(270, 300);
  t.physicsStep();
  EXPECT_TRUE(player().firstTouch);
}

TEST_F(Runner, TheForwardSpeedRampsToFullInHalfASecondRaisedBeforeItIsUsed) {
  tap();
  // This step ran before the press was read, so the ramp is still at zero and z0 is the true
  // starting point.
  t.physicsStep();
  const float z0 = position().z;
  t.physicsStep();
  EXPECT_FLOAT_EQ(player().progressiveForwardValue, 2 * kStep) << "already raised at the first step";
  // The ramp gains 2 a second, so the first step uses 1/32 of the full speed of 10: 10 / 32 / 64,
  // about 0.0049 units. Moving before raising the value would give 0.
  EXPECT_NEAR(position().z - z0, 10 * (2 * kStep) * kStep, 1e-5f);
  // Counting starts at 1 because one step of the ramp is already done: 16 steps of 1/32 make 0.5.
  for (int i = 1; i < 16; ++i) t.physicsStep();
  EXPECT_FLOAT_EQ(player().progressiveForwardValue, 0.5f) << "after a quarter of a second";
  for (int i = 16; i < 32; ++i) t.physicsStep();
  EXPECT_FLOAT_EQ(player().progressiveForwardValue, 1.0f);
  const float z1 = position().z;
  t.physicsStep();
  EXPECT_FLOAT_EQ(player().progressiveForwardValue, 1.0f);
  EXPECT_NEAR(position().z - z1, 10 * kStep, 1e-5f) << "full speed from half a second on";
}

TEST_F(Runner, ADragMovesTheCharacterOnceInTheNextPhysicsStepWhateverTheFrameHolds) {
  // The drags below add up to 6 units, which the usual side limit of 3 would cut short.
  player().clampValueSides = 100;
  hold(100);
  float x = position().x;

  dragTo(235);      // a quarter of 540 pixels, times 8, over 540: 2 units
  t.physicsStep();  // its step came before the move was read
  EXPECT_FLOAT_EQ(position().x, x);
  t.physicsStep();
  EXPECT_NEAR(position().x, x + 2, 1e-4f);
  x = position().x;
  for (int i = 0; i < 3; ++i) t.physicsStep();
  EXPECT_NEAR(position().x, x, 1e-5f) << "a finger held still moves nothing";

  dragTo(302.5f);  // an eighth of the screen, in a frame without a physics step
  // Half a step long, so no physics step falls into this frame. The drag it reads has to wait and
  // be added up, not be replaced by the next one.
  t.frame(kStep / 2);
  EXPECT_NEAR(position().x, x, 1e-5f);
  dragTo(370);  // another eighth in a frame whose step comes before it is read
  t.frame(kStep / 2);
  EXPECT_NEAR(position().x, x + 1, 1e-4f) << "the frame without a step lost nothing";
  t.physicsStep();
  EXPECT_NEAR(position().x, x + 2, 1e-4f);

  x = position().x;
  dragTo(505);  // a quarter, then a frame with two steps
  // The step of this frame is over before the drag of 135 pixels is read, so all 2 units are left
  // for the next frame. Its first step spends them and its second finds nothing; a result of x + 4
  // would mean they were spent twice.
  t.physicsStep();
  t.frame(2 * kStep);
  EXPECT_NEAR(position().x, x + 2, 1e-4f) << "two steps in a frame do not spend the drag twice";
}

TEST_F(Runner, TheCharacterNeverEndsAStepOutsideItsSideLimits) {
  hold(0);
  dragTo(540);  // 8 units to the right
  // Three steps, because the first one runs before the drag is read. The limit has to hold after
  // each, not just at the end.
  for (int i = 0; i < 3; ++i) {
    t.physicsStep();
    EXPECT_LE(position().x, 3.0f);
  }
  EXPECT_FLOAT_EQ(position().x, 3.0f);
  // From 3 the way back of 8 units would end at -5, so the left limit is tested as well.
  dragTo(0);
  for (int i = 0; i < 3; ++i) {
    t.physicsStep();
    EXPECT_GE(position().x, -3.0f);
  }
  EXPECT_FLOAT_EQ(position().x, -3.0f);
}

TEST_F(Runner, AGlovePickedUpGrowsBothGlovesUpToTheMaximumWithASparkANoticeAndAPulse) {
  SceneObject& glove = spawn(R"({"name": "Glove", "tag": "Glove", "position": [0.3, 1, 1.5],
                                 "components": [{"type": "BoxCollider", "size": [1, 1, 0.2]}]})");
  setGloves(2.9f);
  pulses();
  tap();
  // The pickup switches the glove object off. It is not destroyed, so its position can still be
  // compared with the spark's below.
  stepUntil([&] { return !glove.activeSelf(); });
  ASSERT_FALSE(glove.activeSelf());
  EXPECT_EQ(gloves().rightGlove->localScale(), Vec3(3.0f)) << "3.2 clamps to the maximum";
  EXPECT_EQ(gloves().leftGlove->localScale(), Vec3(3.0f));
  EXPECT_EQ(pulses(), std::vector<HapticPulse>{HapticPulse::Light});

  ObjectPooler& pool = *ObjectPooler::objectPoolerInstance;
  // Relies on the order of the game's pool, spark first and notice second. The tag checks stop the
  // test if that order changes.
  SceneObject* spark = pool.pooledObjects[0].get();
  ASSERT_EQ(spark->tag(), "SwordHitPurple");
  EXPECT_TRUE(spark->activeSelf());
  EXPECT_EQ(spark->transform().position(), glove.transform().position());
  SceneObject* notice = pool.pooledObjects[1].get();
  ASSERT_EQ(notice->tag(), "+1");
  EXPECT_TRUE(notice->activeSelf());
  // Around the notice anchor (270, 680): an eighth of the width and a twentieth of the height.
  const Vec3 p = ScreenPoint(notice->transform());
  EXPECT_NEAR(p.x, 270, 67.5f + 1e-3f);
  EXPECT_NEAR(p.y, 680, 48 + 1e-3f);
}

TEST_F(Runner, GlovesWornBelowTheMinimumLoseOnTheTrackAndWinInTheBossFight) {
  struct Case {
    const char* name;
    float size;
    bool fighting;
    float after;
    const char* outcome;  // the screen shown ("Win" or "Lose"), or nullptr
  };
  // A punch costs 0.2. Gloves of 2.0 shrink to 1.8 and play goes on; gloves of 1.1 would fall to
  // 0.9, so they are held at 1 and the level ends. The fighting flag alone then decides between
  // the two screens.
  const Case cases[] = {
      {"a punch on the track at 1.1", 1.1f, false, 1.0f, "Lose"},
      {"a punch in the boss fight at 1.1", 1.1f, true, 1.0f, "Win"},
      {"a punch with gloves to spare", 2.0f, false, 1.8f, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& game = spawn(legacy_test::kGame);
    // The step lets the new game's components start before their state is overwritten below.
    t.physicsStep();
    setGloves(c.size);
    BossManager::bossManagerInstance->fighting = c.fighting;
    gloves().GetGloveSizeDown();
    EXPECT_NEAR(gloves().GloveSize(), c.after, 1e-6f);
    EXPECT_NEAR(gloves().leftGlove->localScale().z, c.after, 1e-6f);
    EXPECT_EQ(LevelManager::levelManagerInstance->levelFinished, c.outcome != nullptr);
    EXPECT_FALSE(BossManager::bossManagerInstance->fighting);
    // Both screens are checked, so a null outcome demands that both stay hidden. The null test
    // comes before the comparison, since a string must not be compared with a null pointer.
    for (const std::string screen : {"Lose", "Win"})
      EXPECT_EQ(game.transform().find(("Canvas/" + screen).c_str())->object().activeSelf(), c.outcome && screen == c.outcome) << screen;
  }
}

TEST_F(Runner, ABotInReachIsKnockedOutOnceForOneCoinAndOneShrink) {
  SceneObject& bot = spawn(R"({"name": "Bot", "tag": "Bot", "layer": 7, "position": [0.3, 1, 1.5], "components": [
      {"type": "BoxCollider"}, {"type": "Animator", "controller": {"asset": "BossAnims"}},
      {"type": "Bot", "botAnimator": {"component": "Bot:Animator"}}],
    "children": [{"name": "Hips", "components": [{"type": "RigidBody"}, {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}]}]})");
  auto* body = bot.transform().find("Hips")->object().getComponent<RigidBody>();
  auto* ko = bot.getComponent<Bot>();
  MoneyManager& money = *MoneyManager::moneyManagerInstance;
  t.physicsStep();  // the bot's first frame, then the punch in the same frame
  EXPECT_TRUE(ko->dead);
  EXPECT_TRUE(chara().getBool("Boxing"));
  EXPECT_FALSE(bot.getComponent<BoxCollider>()->enabled());
  EXPECT_FALSE(bot.getComponent<Animator>()->enabled());
  ASSERT_EQ(ko->ragdollRbs.size(), 1u);
  EXPECT_FALSE(body->isKinematic()) << "the ragdoll takes over";
  EXPECT_EQ(money.currentMoneyWonInLevel, 1);
  // One punch takes the gloves from 1.5 to 1.3. A second one would leave 1.1.
  EXPECT_NEAR(gloves().GloveSize(), 1.3f, 1e-6f);

  // Nobody has pressed, so the character stands still with the bot right in front of it. Neither
  // these steps nor the direct call may count the bot a second time.
  for (int i = 0; i < 4; ++i) t.physicsStep();
  ko->BoxedByPlayer();
  EXPECT_EQ(money.currentMoneyWonInLevel, 1) << "a bot that is down pays nothing more";
  EXPECT_NEAR(gloves().GloveSize(), 1.3f, 1e-6f);
}

TEST_F(Runner, TheBoxingPoseOutlastsTheLastBotByThreeQuartersOfASecond) {
  spawn(R"({"name": "Bot", "tag": "Bot", "layer": 7, "position": [0, 1, 1.5],
            "components": [{"type": "BoxCollider"}, {"type": "Bot"}]})");
  t.physicsStep();
  ASSERT_TRUE(chara().getBool("Boxing"));
  // Each of these longer frames holds four physics steps. Eleven make 0.6875 s and the twelfth
  // reaches 0.75 s exactly, which ends the pose.
  const double dt = 1.0 / 16;
  t.frames(11, dt);  // 0.6875 s with nothing in reach
  EXPECT_TRUE(chara().getBool("Boxing"));
  t.frame(dt);
  EXPECT_FALSE(chara().getBool("Boxing"));
}

TEST_F(Runner, TheEndColliderHandsTheCharacterToTheBossFightOnce) {
  SceneObject& end = spawn(R"({"name": "End", "tag": "End", "position": [0, 1, 1.5],
                               "components": [{"type": "BoxCollider", "size": [4, 2, 0.2]}]})");
  tap();
  // Reaching the end collider disables the player component, and that is what stops the running.
  stepUntil([&] { return !player().enabled(); });
  ASSERT_FALSE(player().enabled());
  // With its collider off, the end cannot start the walk to the boss a second time.
  EXPECT_FALSE(end.getComponent<BoxCollider>()->enabled());
  EXPECT_TRUE(BossManager::bossManagerInstance->WalkStarted());
  const Vec3 stopped = position();
  for (int i = 0; i < 32; ++i) t.physicsStep();
  EXPECT_EQ(position(), stopped) << "no more running while the celebration plays";
}

TEST_F(Runner, TheCameraRigEasesOntoTheCharacterEveryPhysicsStep) {
  SceneObject& cam = spawn(R"({"name": "Cam", "children": [{"name": "Target", "position": [0, 0, 10]},
    {"name": "Rig", "components": [{"type": "CameraBehaviour", "characterTransform": {"object": "Cam/Target"}}]}]})");
  Transform& rig = *cam.transform().find("Rig");
  t.physicsStep();  // physics steps start after the first frame
  ASSERT_EQ(rig.position().z, 0);
  t.physicsStep();
  // Each step covers 5/64 of the remaining way: 10 units give 0.78 now and less in every later
  // step, so the rig slows down as it gets near.
  EXPECT_NEAR(rig.position().z, 10 * 5 * kStep, 1e-5f) << "speed 5 times the step of the way there";
}

}  // namespace
