#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/player/input_reader.h"
#include "game/player/player_controller.h"
#include "player_fixture.h"

using namespace engine;
using game::PlayerController;
using game::TriggerChannelSO;

namespace {

// A runner on a long floor, with its steering target beside it.
const char* const kTrack = R"({"name": "Run", "children": [
  {"name": "Ground", "position": [0, -1.5, 40], "components": [{"type": "BoxCollider", "size": [40, 1, 120]}]},
  {"name": "Target", "position": [0, 0, 0]},
  {"name": "Player", "position": [0, 0.1, 0], "components": [
    {"type": "CharacterMover"},
    {"type": "PlayerController", "_inputs": {"asset": "Inputs"}, "_speed": {"asset": "Speed"},
     "_lerp": {"asset": "Lerp"}, "_target": {"object": "Run/Target"}, "_start": {"asset": "Start"},
     "_fail": {"asset": "Fail"}, "_phaseTwo": {"asset": "PhaseTwo"}, "_endPunch": {"asset": "EndPunch"}}]}
]})";

class Movement : public player_test::PlayerFixture {
 protected:
  game::InputReaderSO& inputs = asset<game::InputReaderSO>("Inputs");
  Quellan::FloatSO& speed = floatVar("Speed", 5);
  Quellan::FloatSO& lerp = floatVar("Lerp", 2);
  TriggerChannelSO& start = asset<TriggerChannelSO>("Start");
  TriggerChannelSO& fail = asset<TriggerChannelSO>("Fail");
  TriggerChannelSO& phaseTwo = asset<TriggerChannelSO>("PhaseTwo");
  TriggerChannelSO& endPunch = asset<TriggerChannelSO>("EndPunch");
  SceneObject& root = spawn(kTrack);
  Transform& target = root.transform().find("Target")->object().transform();
  Transform& player = root.transform().find("Player")->object().transform();
  PlayerController& controller = *player.object().getComponent<PlayerController>();

  void down(float x, float y = 300) { inputs.OnTouchDown.raise(Vec2(x, y)); }
  void move(float x, float y = 300) { inputs.OnTouchMove.raise(Vec2(x, y)); }
  // Lets the character settle on the floor before a run starts.
  void settle() {
    start.Invoke();
    for (int i = 0; i < 10; ++i) t.physicsStep();
  }
};

}  // namespace

// Each pixel of sideways finger travel moves the target 0.05 units, within the limits; the
// vertical travel plays no part, and the target's height and depth are reset on every step.
TEST_F(Movement, DragsSteerTheTargetWithinTheLimits) {
  start.Invoke();
  target.setPosition(Vec3(2.5f, 1, 7));
  down(100);
  struct Case {
    float x, y;
    float targetX;
  };
  const Case drags[] = {
      {140, 300, 3},    // +2 would reach 4.5: held at the right limit
      {180, 300, 3},    // further right stays there
      {160, 300, 2},    // 20 px back left: measured from where the last step ended
      {160, 500, 2},    // only vertical travel
      {-200, 300, -3},  // far left: the left limit
  };
  for (const Case& c : drags) {
    SCOPED_TRACE(c.x);
    move(c.x, c.y);
    EXPECT_FLOAT_EQ(target.position().x, c.targetX);
    EXPECT_EQ(target.position().y, 0.0f);
    EXPECT_EQ(target.position().z, 0.0f);
  }
}

// A new finger measures from where it went down, wherever the last one ended. A move with nothing
// recorded since the run started (the finger that started it still down) only records.
TEST_F(Movement, MovesMeasureFromTheLastRecordedPosition) {
  down(500);  // before the run: ignored, records nothing
  move(520);
  EXPECT_EQ(target.position().x, 0.0f);

  start.Invoke();
  move(480);
  EXPECT_EQ(target.position().x, 0.0f) << "the first move after the start only records";
  move(500);
  EXPECT_FLOAT_EQ(target.position().x, 1.0f);

  down(100);  // a new finger far away
  move(110);
  EXPECT_FLOAT_EQ(target.position().x, 1.5f);

  move(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(target.position().x, 1.5f) << "a NaN step is dropped";
  move(120);
  EXPECT_FLOAT_EQ(target.position().x, 2.0f) << "and the last good position still counts";

  fail.Invoke();
  start.Invoke();  // a second start forgets the old finger too
  move(300);
  EXPECT_FLOAT_EQ(target.position().x, 2.0f);
}

TEST_F(Movement, RunsForwardAndTurnsTowardTheTarget) {
  settle();
  const Vec3 before = player.position();
  target.setPosition(Vec3(2, 0, 0));
  for (int i = 0; i < 25; ++i) t.physicsStep();  // half a second
  const Vec3 after = player.position();
  EXPECT_NEAR(glm::length(Vec2(after.x - before.x, after.z - before.z)), 5 * 0.5f, 0.1f) << "speed times time";
  EXPECT_GT(after.x, before.x + 0.2f) << "drifts toward the target";
  EXPECT_LT(after.x, 2.0f);
  EXPECT_NEAR(after.y, before.y, 0.05f) << "the floor holds it up";
  EXPECT_GT(player.forward().x, 0.0f);

  speed.Value(0);  // read at every step
  const Vec3 held = player.position();
  t.physicsStep();
  EXPECT_NEAR(player.position().z, held.z, 1e-4f);
}

// Off the floor the character sinks at the gravity's speed, with no acceleration building up.
TEST_F(Movement, SinksAtAConstantSpeedOffTheTrack) {
  settle();
  player.setPosition(Vec3(0, 0, 200));  // past the floor's end
  for (int i = 0; i < 3; ++i) t.physicsStep();
  const float y = player.position().y;
  auto* mover = player.object().getComponent<CharacterMover>();
  for (int i = 0; i < 10; ++i) {
    t.physicsStep();
    EXPECT_NEAR(mover->velocity().y, -9.81f, 0.01f);
  }
  EXPECT_NEAR(player.position().y, y - 9.81f * 0.2f, 0.01f);
}

// The channels switch movement and steering on and off over a run.
TEST_F(Movement, ChannelsSwitchMovementAndSteering) {
  struct Case {
    const char* what;
    TriggerChannelSO* channel;
    bool moving, steering;
  };
  const Case cases[] = {
      {"start", &start, true, true},
      {"fail", &fail, false, true},  // drags still move the target, which moves nothing
      {"start again", &start, true, true},
      {"second phase", &phaseTwo, true, false},
      {"finishing punch", &endPunch, false, false},
  };
  EXPECT_FALSE(controller.IsActive());
  EXPECT_FALSE(controller.ControlActive());
  t.frame();  // components join the physics steps once they have had their first frame
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.channel->Invoke();
    EXPECT_EQ(controller.IsActive(), c.moving);
    EXPECT_EQ(controller.ControlActive(), c.steering);
    const Vec3 p = player.position();
    t.physicsStep();
    EXPECT_EQ(player.position() != p, c.moving);
  }
}

TEST_F(Movement, SecondPhaseCentresTheTargetAndTheRunner) {
  settle();
  player.setPosition(Vec3(2, player.position().y, player.position().z));
  target.setPosition(Vec3(2, 0, 0));
  down(100);
  phaseTwo.Invoke();
  EXPECT_EQ(target.position(), Vec3(0.0f));
  move(300);
  EXPECT_EQ(target.position(), Vec3(0.0f)) << "touches no longer steer";
  for (int i = 0; i < 150; ++i) t.physicsStep();
  EXPECT_NEAR(player.position().x, 0.0f, 0.1f) << "curves back to the middle while running";
}

// Stopped by the failure or the finishing punch, the character neither runs nor falls, even in
// the air.
TEST_F(Movement, StoppedCharacterHangsInTheAir) {
  for (TriggerChannelSO* stop : {&fail, &endPunch}) {
    settle();
    player.setPosition(Vec3(0, 3, 0));
    stop->Invoke();
    for (int i = 0; i < 10; ++i) t.physicsStep();
    EXPECT_EQ(player.position(), Vec3(0, 3, 0));
  }
}

// Everything it subscribed to when activated is given back when it goes.
TEST_F(Movement, LeavesNoListenersBehind) {
  destroyNow(root);
  EXPECT_TRUE(inputs.OnTouchDown.empty());
  EXPECT_TRUE(inputs.OnTouchMove.empty());
  for (TriggerChannelSO* c : {&start, &fail, &phaseTwo, &endPunch}) EXPECT_EQ(c->OnTrigger.listenerCount(), 0u);
}

TEST_F(Movement, MissingReferencesAreReportedByName) {
  spawn(R"({"name": "Loose", "components": [{"type": "PlayerController", "_speed": {"asset": "Speed"}}]})");
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_THAT(log.errors[0], ::testing::HasSubstr("\"Loose\": PlayerController is missing a CharacterMover on its own object, "
                                                  "_inputs, _lerp, _target, _start, _fail, _phaseTwo, _endPunch"));
  start.Invoke();
  move(10);
  t.physicsStep();  // nothing to move, nothing to crash on
}
