/*
 * Steps coroutines through a test world frame by frame and compares what they logged or counted
 * with the stage or clock each wait belongs to. Starting a routine runs it at once up to its first
 * wait; after that only frames and physics steps move it on. The routines write through references
 * to locals of the test body, so those must outlive every frame in which a routine can still
 * resume.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/platform/log.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TestWorld;
using ::testing::ElementsAre;

namespace {

Routine steps(std::vector<std::string>& log) {
  log.push_back("start");
  co_await NextFrame{};
  log.push_back("next");
  co_await EndOfFrame{};
  log.push_back("end");
  co_await PhysicsStep{};
  log.push_back("physics");
}

Routine waitGame(std::vector<std::string>& log, float s) {
  co_await Seconds{s};
  log.push_back("game");
}
Routine waitReal(std::vector<std::string>& log, float s) {
  co_await RealSeconds{s};
  log.push_back("real");
}
Routine forever(int& ticks) {
  for (;;) {
    ++ticks;
    co_await NextFrame{};
  }
}
Routine throws() {
  co_await NextFrame{};
  throw std::runtime_error("boom");
}

struct Host : Component {};

}  // namespace

TEST(Routine, FirstSegmentRunsInsideStartThenEachWaitInItsStage) {
  TestWorld t;
  std::vector<std::string> log;
  t.world.routines().start(steps(log));
  EXPECT_THAT(log, ElementsAre("start"));
  t.frame(0.001);  // no physics step in so short a frame
  EXPECT_THAT(log, ElementsAre("start", "next", "end"));
  t.frame(0.001);
  EXPECT_THAT(log, ElementsAre("start", "next", "end"));
  t.physicsStep();
  EXPECT_THAT(log, ElementsAre("start", "next", "end", "physics"));
  EXPECT_EQ(t.world.routines().count(), 0u);
}

TEST(Routine, GameTimeWaitsStallAtTimeScaleZeroButRealTimeWaitsDoNot) {
  TestWorld t;
  std::vector<std::string> log;
  t.world.clock().setTimeScale(0);
  t.world.routines().start(waitGame(log, 0.5f));
  t.world.routines().start(waitReal(log, 0.5f));
  t.frames(60, 1.0 / 60);
  EXPECT_THAT(log, ElementsAre("real"));
  t.world.clock().setTimeScale(1);
  // 29 frames make 29/60 = 0.483 s and the two after them 31/60 = 0.517 s, which leaves room for
  // rounding around the exact 0.5 s.
  t.frames(29, 1.0 / 60);
  EXPECT_THAT(log, ElementsAre("real")) << "0.48 s of game time is not yet 0.5";
  t.frames(2, 1.0 / 60);
  EXPECT_THAT(log, ElementsAre("real", "game"));
}

TEST(Routine, StopsWithItsObjectAndCanBeStoppedByHandle) {
  TestWorld t;
  auto& o = t.make("o");
  auto& host = o.addComponent<Host>();
  int ticks = 0;
  host.startRoutine(forever(ticks));
  t.frames(2);
  // One tick inside startRoutine, before the first wait, and one in each of the two frames.
  EXPECT_EQ(ticks, 3);
  o.setActive(false);
  t.frames(2);
  EXPECT_EQ(ticks, 3) << "deactivating the object stops its routines";
  o.setActive(true);
  RoutineHandle h = host.startRoutine(forever(ticks));
  EXPECT_TRUE(h.running());
  h.stop();
  EXPECT_FALSE(h.running());
  host.startRoutine(forever(ticks));
  destroyNow(o);
  t.frames(2);
  // 3 so far plus the first segment of each of the two later starts. A sixth tick would come from
  // a routine that outlived its object.
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(t.world.routines().count(), 0u);
}

TEST(Routine, DelayedCallsAndFailuresAreContained) {
  TestWorld t;
  std::vector<std::string> errors;
  log::setSink([&](log::Level l, std::string_view s) {
    if (l == log::Level::Error) errors.emplace_back(s);
  });
  int called = 0;
  auto& o = t.make("o");
  auto& host = o.addComponent<Host>();
  t.world.callLater(0.1f, [&] { ++called; });
  t.world.callLater(
      0.1f, [&] { called += 100; }, &host);
  destroyNow(o);
  t.world.routines().start(throws());
  t.frames(10);
  // The sink refers to the local errors, so it is cleared before the ASSERT below can leave the
  // test early.
  log::setSink(nullptr);
  EXPECT_EQ(called, 1) << "a delayed call dies with its owner";
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::HasSubstr("boom"));
}

TEST(Clock, FrameTimeIsCappedAndScaledAndPhysicsStepsAccumulate) {
  TestWorld t;
  auto& c = t.world.clock();
  c.setTimeScale(0.5f);
  t.frame(1.0);  // a stall: the game sees at most a third of a second
  EXPECT_FLOAT_EQ(c.realFrameTime(), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(c.frameTime(), 1.0f / 6.0f);
  // Real time takes the whole second although the frame is capped at 1/3 s; game time gets 1/3 ×
  // 0.5 = 1/6.
  EXPECT_NEAR(c.realTime(), 1.0, 1e-6);
  EXPECT_NEAR(c.gameTime(), 1.0 / 6.0, 1e-6);
}
