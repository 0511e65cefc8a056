/*
 * Checks how an Animator plays clips, fires their events and moves between states, by stepping a
 * TestWorld one frame at a time. Each test builds a Character, fills an AnimatorController and
 * only then attaches the Animator through animate, which hands over the controller's address.
 * Parameters and triggers are set between frames, and the next frame acts on them. Results are
 * read from the Animator itself, from the arm's angle about z and from the marks that reach the
 * EventProbe.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "anim_fixture.h"

using namespace engine;
using engine::testing::armAngleZ;
using engine::testing::armClip;
using engine::testing::Character;
using engine::testing::TestWorld;

namespace {

// One row of the event table. The clip is 1 s long, so the sum of the frames is also the number of
// passes through it, and expectedFires counts the marks of the whole run, not of one loop.
struct EventCase {
  const char* name;
  bool loop;
  float eventTime;
  std::vector<float> frames;  // frame lengths, seconds
  int leaveAfterFrame;        // -1: stay in the state
  int expectedFires;
};

class ClipEventPasses : public ::testing::TestWithParam<EventCase> {};

TEST_P(ClipEventPasses, FireOncePerPassOfTheirTime) {
  const EventCase& c = GetParam();
  TestWorld t;
  Character hero(t);
  auto clip = armClip("Swing", 1.0f, c.loop, 0, 90);
  clip->addEvent({c.eventTime, "Mark", std::string("swing")});
  AnimatorController controller;
  controller.addParameter("Leave", ParameterType::Trigger);
  controller.addState({.name = "Swing", .clip = clip, .loop = c.loop});
  controller.addState({.name = "Rest", .clip = armClip("Rest", 1.0f, true, 0, 0), .loop = true});
  // The fade keeps the old clip playing past its event: leaving must still silence it.
  controller.addTransition({.from = "Swing", .to = "Rest", .conditions = {TransitionCondition::trigger("Leave")}, .duration = 0.9f});
  Animator& animator = hero.animate(controller);

  for (size_t i = 0; i < c.frames.size(); ++i) {
    t.frame(c.frames[i]);
    // The trigger is set after frame i has run, so the following frame is the one that leaves
    // Swing. With index 1 and frames of 0.1 s the clip stands at 0.2 s then, short of its event at
    // 0.5 s.
    if (static_cast<int>(i) == c.leaveAfterFrame) animator.setTrigger("Leave");
  }
  EXPECT_EQ(static_cast<int>(hero.probe->marks.size()), c.expectedFires);
  for (const std::string& m : hero.probe->marks) EXPECT_EQ(m, "swing") << "the event's argument reaches the operation";
}

// Seven frames of 0.3 s reach 2.1 s, so an event at 0.85 s is passed in the third frame (0.6 to
// 0.9) and again in the seventh (1.8 to 2.1), which also crosses the wrap at 2 s. An event at 0
// counts on entry and at the wrap. At the end of a clip that holds, it fires once although 1.8 s
// are played.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipEventPasses,
    ::testing::Values(EventCase{"NormalPass", false, 0.5f, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, -1, 1},
                      EventCase{"FrameJumpsOverIt", false, 0.5f, {0.3f, 0.3f, 0.3f}, -1, 1},
                      EventCase{"OncePerLoopIncludingAFrameAcrossTheWrap", true, 0.85f, {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, -1, 2},
                      EventCase{"AtTheStartOnEntryAndEachWrap", true, 0.0f, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, -1, 2},
                      EventCase{"AtTheEndOfAClipThatHolds", false, 1.0f, {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, -1, 1},
                      EventCase{"NotWhenTheStateIsLeftBeforeIt", false, 0.5f, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, 1, 0}),
    [](const ::testing::TestParamInfo<EventCase>& c) { return std::string(c.param.name); });

// Two states that each lead to the other on a trigger.
struct PingPong {
  // Idle holds the arm at 0 degrees and Run at 90 for their whole length, so the angle tells which
  // state poses the arm, whatever the clip time. Both transitions wait for the same trigger, so
  // one that stayed set would show up as a second move.
  PingPong() {
    controller.addParameter("Go", ParameterType::Trigger);
    controller.addState({.name = "Idle", .clip = armClip("Idle", 1.0f, true, 0, 0), .loop = true});
    controller.addState({.name = "Run", .clip = armClip("Run", 1.0f, true, 90, 90), .loop = true});
    controller.addTransition({.from = "Idle", .to = "Run", .conditions = {TransitionCondition::trigger("Go")}});
    controller.addTransition({.from = "Run", .to = "Idle", .conditions = {TransitionCondition::trigger("Go")}});
  }
  AnimatorController controller;
};

TEST(Animator, TriggerMovesTheMachineAndIsConsumed) {
  TestWorld t;
  Character hero(t);
  PingPong p;
  Animator& a = hero.animate(p.controller);
  t.frames(3);
  EXPECT_EQ(a.currentStateName(), "Idle");

  a.setTrigger("Go");
  for (int i = 0; i < 4; ++i) {
    t.frame();
    EXPECT_EQ(a.currentStateName(), "Run") << "frame " << i << ": a trigger left set would bounce back to Idle";
  }
  EXPECT_NEAR(armAngleZ(*hero.arm), 90.0f, 1e-3f);

  // Set and reset with no frame in between, the trigger must leave no trace: had it survived, the
  // next frame would take Run back to Idle.
  a.setTrigger("Go");
  a.resetTrigger("Go");
  t.frames(2);
  EXPECT_EQ(a.currentStateName(), "Run");
}

// holdBack puts the parameter at a value that fails the condition and letGo at one that meets it.
struct ConditionCase {
  const char* name;
  TransitionCondition condition;
  ParameterType type;
  void (*holdBack)(Animator&);
  void (*letGo)(Animator&);
};

class TransitionConditions : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(TransitionConditions, HoldUntilMet) {
  const ConditionCase& c = GetParam();
  TestWorld t;
  Character hero(t);
  AnimatorController controller;
  controller.addParameter(c.condition.parameter, c.type);
  controller.addState({.name = "A", .clip = armClip("A", 1.0f, true, 0, 0), .loop = true});
  controller.addState({.name = "B", .clip = armClip("B", 1.0f, true, 0, 0), .loop = true});
  controller.addTransition({.from = "A", .to = "B", .conditions = {c.condition}});
  Animator& a = hero.animate(controller);
  // This has to come before the first frame, because a parameter's initial value may already meet
  // the condition, as false would for "Grounded".
  c.holdBack(a);
  t.frames(2);
  EXPECT_EQ(a.currentStateName(), "A");
  c.letGo(a);
  t.frame();
  EXPECT_EQ(a.currentStateName(), "B");
}

// The float rows hold back with the threshold itself, 0.5 and -1, so they also pin down that
// greater and less are strict comparisons.
INSTANTIATE_TEST_SUITE_P(
    Table, TransitionConditions,
    ::testing::Values(ConditionCase{"BoolEquals", TransitionCondition::boolEquals("Grounded", false), ParameterType::Bool,
                                    [](Animator& a) { a.setBool("Grounded", true); }, [](Animator& a) { a.setBool("Grounded", false); }},
                      ConditionCase{"FloatGreater", TransitionCondition::greater("Speed", 0.5f), ParameterType::Float,
                                    [](Animator& a) { a.setFloat("Speed", 0.5f); }, [](Animator& a) { a.setFloat("Speed", 0.6f); }},
                      ConditionCase{"FloatLess", TransitionCondition::less("Speed", -1.0f), ParameterType::Float,
                                    [](Animator& a) { a.setFloat("Speed", -1.0f); }, [](Animator& a) { a.setFloat("Speed", -2.0f); }},
                      ConditionCase{"IntEquals", TransitionCondition::equals("Lane", 2), ParameterType::Int,
                                    [](Animator& a) { a.setInteger("Lane", 1); }, [](Animator& a) { a.setInteger("Lane", 2); }}),
    [](const ::testing::TestParamInfo<ConditionCase>& c) { return std::string(c.param.name); });

TEST(Animator, ExitTimeThenCrossFadeBlendsThePoses) {
  TestWorld t;
  Character hero(t);
  AnimatorController controller;
  controller.addState({.name = "Wind", .clip = armClip("Wind", 1.0f, false, 0, 0)});
  controller.addState({.name = "Throw", .clip = armClip("Throw", 1.0f, true, 90, 90), .loop = true});
  // No conditions here: the exit time alone starts the move. Steps of 0.125 s are exact in binary,
  // so three of them give 0.375 and the fourth gives exactly 0.5, with no rounding to blur the
  // frame on which it happens.
  controller.addTransition({.from = "Wind", .to = "Throw", .hasExitTime = true, .exitTime = 0.5f, .duration = 0.5f});
  Animator& a = hero.animate(controller);

  t.frames(3, 0.125);
  EXPECT_EQ(a.currentStateName(), "Wind");
  t.frame(0.125);  // normalized time reaches 0.5
  EXPECT_EQ(a.currentStateName(), "Throw");
  EXPECT_TRUE(a.isInTransition());

  t.frames(2, 0.125);  // half of the fade
  const float halfway = armAngleZ(*hero.arm);
  EXPECT_GT(halfway, 1.0f);
  EXPECT_LT(halfway, 89.0f);
  // Two of the four fade frames have run, so both poses weigh one half, and halfway between the
  // constant 0 and 90 degrees is 45.
  EXPECT_NEAR(halfway, 45.0f, 0.5f);

  t.frames(2, 0.125);
  EXPECT_FALSE(a.isInTransition());
  EXPECT_NEAR(armAngleZ(*hero.arm), 90.0f, 1e-3f);
}

TEST(Animator, PlayJumpsToAStateAtANormalizedTime) {
  TestWorld t;
  Character hero(t);
  PingPong p;
  auto sweep = armClip("Sweep", 2.0f, false, 0, 90);
  // No transition leads to or from Sweep, so only play can reach it and nothing moves the machine
  // on afterwards.
  p.controller.addState({.name = "Sweep", .clip = sweep});
  Animator& a = hero.animate(p.controller);
  t.frame();

  a.play("Sweep", 0.5f);
  EXPECT_EQ(a.currentStateName(), "Sweep");
  EXPECT_FLOAT_EQ(a.normalizedTime(), 0.5f);
  // play changes the state at once, but the bones are posed by a frame. This one is kept tiny:
  // 0.001 s of a 2 s clip adds 0.045 degrees to the 45, inside the tolerance of 0.1.
  t.frame(0.001);
  EXPECT_NEAR(armAngleZ(*hero.arm), 45.0f, 0.1f);

  a.play("NoSuchState");
  EXPECT_EQ(a.currentStateName(), "Sweep") << "an unknown state is reported and changes nothing";
}

TEST(Animator, DisabledLeavesTheBonesWhereTheyAre) {
  TestWorld t;
  Character hero(t);
  AnimatorController controller;
  controller.addState({.name = "Spin", .clip = armClip("Spin", 1.0f, true, 0, 180), .loop = true});
  Animator& a = hero.animate(controller);
  t.frames(5);

  a.setEnabled(false);
  // The 30 degrees about x matter: the clip turns the arm about z only, so no moment of it can
  // equal this rotation, and the last check can't pass by chance.
  const Quat ragdoll = eulerDegrees(30, 0, 10);
  hero.arm->setLocalRotation(ragdoll);
  hero.arm->setLocalPosition(Vec3(0, 2, 0));
  t.frames(5);
  EXPECT_EQ(hero.arm->localRotation(), ragdoll);
  EXPECT_EQ(hero.arm->localPosition(), Vec3(0, 2, 0));

  a.setEnabled(true);
  t.frame();
  EXPECT_NE(hero.arm->localRotation(), ragdoll) << "enabled again, it poses the bones again";
}

}  // namespace
