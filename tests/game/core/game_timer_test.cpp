/*
 * Checks the named timers of GameTimer by moving a test world's clock in fixed frames and
 * comparing the order and clock readings of the callbacks. The timers share one routine: a timer
 * created while it is idle gets its first pass inside CreateTimer, one created while it runs waits
 * for the next pass. A pass walks the timers oldest first, ticking those not yet past their end
 * and finishing the others. The routine ends one pass after the last timer has left, and until
 * then a new timer still has to wait.
 */
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_fixtures.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "game/core/game_timer.h"
#include "game/core/while_alive.h"
#include "support/test_world.h"

using namespace Quellan;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Frames of 1/8 s keep every clock reading exact in float.
constexpr double kDt = 0.125;

class Timers : public ::testing::Test {
 protected:
  engine::testing::TestWorld world;
  std::vector<std::string> log;

  GameTimer::Callback note(std::string what) {
    return [this, what] { log.push_back(what); };
  }
  GameTimer::TickCallback noteTick(std::string what) {
    return [this, what](const TickInfo& t) { log.push_back(what + "@" + std::to_string(t.Now)); };
  }
  // Reads 1 while the timers' shared routine is alive and 0 once it has ended; the tests start no
  // other routine.
  size_t routines() { return world.world.routines().count(); }
};

// Stops the owner's object mid-timer; its callbacks must then never reach it.
struct Counter : engine::Component {
  // Static, so the count can still be read after the component is destroyed with its object.
  static inline int calls = 0;
  void Hit() { ++calls; }
};

}  // namespace

TEST_F(Timers, RealTimeTimerTicksFromCreationAndFinishesOncePastItsEnd) {
  std::vector<float> now, delta;
  int finishes = 0;
  GameTimer::CreateTimer(
      "Coyote Time", 0.5f, [&] { ++finishes; },
      [&](const TickInfo& t) {
        now.push_back(t.Now);
        delta.push_back(t.DeltaTime);
        EXPECT_EQ(t.Name, "Coyote Time");
        EXPECT_EQ(t.Duration(), 0.5f);
      });
  EXPECT_THAT(now, ElementsAre(0.0f)) << "the first pass runs inside CreateTimer";
  EXPECT_THAT(delta, ElementsAre(0.0f));

  world.frames(4, kDt);  // 0.5 s: not yet past the end
  EXPECT_EQ(finishes, 0);
  // The end at 0.5 must be passed, not just reached: the frame at 0.5 still ticked, this one at
  // 0.625 finishes.
  world.frame(kDt);
  EXPECT_EQ(finishes, 1);
  EXPECT_THAT(now, ElementsAre(0.0f, 0.125f, 0.25f, 0.375f, 0.5f)) << "no tick in the finishing pass";
  EXPECT_THAT(delta, ElementsAre(0.0f, 0.125f, 0.125f, 0.125f, 0.125f));

  EXPECT_EQ(routines(), 1u) << "the routine notices it is idle at the next pass";
  world.frame(kDt);
  EXPECT_EQ(routines(), 0u);
  EXPECT_EQ(finishes, 1);

  GameTimer::CreateTimer("Again", 1, {}, noteTick("again"));
  EXPECT_THAT(log, ElementsAre("again@0.750000")) << "a new timer starts the routine again";
  EXPECT_EQ(routines(), 1u);
}

TEST_F(Timers, TickInfoDerivesItsSpans) {
  // Arguments in order: name, start 10, end 13, now 11, frame delta 0.5. That gives 13 - 10 = 3 in
  // all, 11 - 10 = 1 passed and 13 - 11 = 2 left.
  const TickInfo t("x", 10, 13, 11, 0.5f);
  EXPECT_EQ(t.Duration(), 3);
  EXPECT_EQ(t.TimePassed(), 1);
  EXPECT_EQ(t.TimeLeft(), 2);
}

TEST_F(Timers, GameTimeStandsStillAtTimeScaleZeroWhileRealTimeRunsOut) {
  std::vector<float> gameDeltas;
  int gameFinished = 0, realFinished = 0;
  world.world.clock().setTimeScale(0);
  // The final true puts this timer on game time; the one below omits it and runs on real time.
  GameTimer::CreateTimer(
      "game", 0.25f, [&] { ++gameFinished; }, [&](const TickInfo& t) { gameDeltas.push_back(t.DeltaTime); }, {}, true);
  GameTimer::CreateTimer("real", 0.25f, [&] { ++realFinished; });
  world.frames(8, kDt);
  EXPECT_EQ(realFinished, 1);
  EXPECT_EQ(gameFinished, 0);
  ASSERT_EQ(gameDeltas.size(), 9u);
  for (float d : gameDeltas) EXPECT_EQ(d, 0.0f);

  world.world.clock().setTimeScale(1);
  // Game time now moves on to 0.125, 0.25 and 0.375, and only the third reading is past the end at
  // 0.25.
  world.frames(3, kDt);
  EXPECT_EQ(gameFinished, 1);
}

TEST_F(Timers, TimersCreatedByCallbacksJoinAtTheNextPass) {
  bool made = false;
  GameTimer::CreateTimer("outer", 10, {}, [&](const TickInfo&) {
    if (made) return;
    made = true;
    GameTimer::CreateTimer("from tick", 10, {}, noteTick("tick"));
  });
  // With a duration of 0 its end is its creation time, 0. The routine already runs, so it is first
  // looked at in the pass at 0.125, which is past that end.
  GameTimer::CreateTimer("short", 0, [&] { GameTimer::CreateTimer("from finish", 10, {}, noteTick("finish")); });
  EXPECT_THAT(log, IsEmpty());
  world.frame(kDt);  // "short" finishes here, first pass after its creation
  EXPECT_THAT(log, ElementsAre("tick@0.125000"));
  world.frame(kDt);
  EXPECT_THAT(log, ElementsAre("tick@0.125000", "tick@0.250000", "finish@0.250000"));
}

TEST_F(Timers, CancelCallsTheNewestTimersCancelAndEndsEveryTimerOfTheName) {
  GameTimer::CreateTimer("notice", 10, note("first finish"), noteTick("first"), note("first cancel"));
  GameTimer::CreateTimer("notice", 10, note("second finish"), noteTick("second"), note("second cancel"));
  GameTimer::CreateTimer("other", 10, {}, noteTick("other"));
  world.frame(kDt);
  log.clear();

  // OnCancle runs inside CancleTimer, without waiting for a pass, and just for the newest timer of
  // the name; the older one ends silently, and neither finish is called.
  GameTimer::CancleTimer("notice");
  EXPECT_THAT(log, ElementsAre("second cancel")) << "at once, and only the later one";
  world.frame(kDt);
  EXPECT_THAT(log, ElementsAre("second cancel", "other@0.250000"));

  log.clear();
  GameTimer::CancleTimer("notice");  // nothing of that name is left
  GameTimer::CancleTimer("never made");
  EXPECT_THAT(log, IsEmpty());
}

TEST_F(Timers, CancelFromInsideAPassLeavesTheTimerTickingUntilTheRemovalStep) {
  GameTimer::CreateTimer("canceller", 10, {}, [&](const TickInfo& t) {
    if (t.Now > 0) GameTimer::CancleTimer("victim");
  });
  GameTimer::CreateTimer("victim", 10, {}, noteTick("victim"), note("cancelled"));
  EXPECT_THAT(log, IsEmpty()) << "the routine already runs, so the victim waits for the next pass";
  world.frame(kDt);
  EXPECT_THAT(log, ElementsAre("cancelled", "victim@0.125000")) << "later in the same walk it still ticks";
  // The canceller cancels again in this pass, but the victim has been removed, so neither its
  // cancel nor its tick is logged.
  world.frame(kDt);
  EXPECT_EQ(log.size(), 2u);
}

// A name is cancelled and started again before any pass takes the new timer up: the fall detector
// does this when the character lands and falls again within a frame.
TEST(TimerCancel, CancellingAffectsOnlyTimersThatExistAtThatMoment) {
  struct Case {
    const char* what;
    std::function<void(std::vector<std::string>&)> act;
    std::vector<std::string> atCancel;   // the log right after the calls
    std::vector<std::string> afterPass;  // and after the next pass
  };
  auto tick = [](std::vector<std::string>& log, std::string what) {
    return [&log, what](const TickInfo& t) { log.push_back(what + "@" + std::to_string(t.Now)); };
  };
  auto note = [](std::vector<std::string>& log, std::string what) { return [&log, what] { log.push_back(what); }; };
  const Case cases[] = {
      {"a waiting timer is cancelled too",
       [&](std::vector<std::string>& log) {
         GameTimer::CreateTimer("fall", 1, note(log, "fall finish"), tick(log, "fall"), note(log, "fall cancel"));
         GameTimer::CancleTimer("fall");
       },
       {"fall cancel"},
       {"fall cancel"}},
      {"a timer started after the cancel is timed afresh",
       [&](std::vector<std::string>& log) {
         GameTimer::CreateTimer("fall", 1, {}, tick(log, "old"), note(log, "old cancel"));
         GameTimer::CancleTimer("fall");
         GameTimer::CreateTimer("fall", 1, {}, tick(log, "new"), note(log, "new cancel"));
       },
       {"old cancel"},
       {"old cancel", "new@0.250000"}},
      {"a timer started by OnCancle survives",
       [&](std::vector<std::string>& log) {
         // The new timer bears the very name being cancelled and is added while CancleTimer is
         // still at work, yet it must not be caught by it.
         GameTimer::CreateTimer("fall", 1, {}, {}, [&log, tick] { GameTimer::CreateTimer("fall", 1, {}, tick(log, "restarted")); });
         GameTimer::CancleTimer("fall");
       },
       {},
       {"restarted@0.250000"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    engine::testing::TestWorld world;
    // If the service were idle, CreateTimer inside act would make its pass at once and ticks would
    // already show up at the cancel. This timer keeps the routine busy, so new ones wait for the
    // pass at 0.25.
    GameTimer::CreateTimer("keeps the routine running", 100);
    world.frame(kDt);
    c.act(log);
    EXPECT_EQ(log, c.atCancel) << c.what;
    world.frame(kDt);
    EXPECT_EQ(log, c.afterPass) << c.what;
  }
}

TEST_F(Timers, AFinishedTimerTakesOnlyItselfAlong) {
  // A notice shown again while its first display still runs keeps its own, later timer.
  GameTimer::CreateTimer("Floater Timer - Coin", 0.25f, note("first done"));
  world.frame(kDt);
  // Created at 0.125, it ends at 0.625, while the first ends at 0.25 and finishes in the pass at
  // 0.375. Removing by name there would take this one along.
  GameTimer::CreateTimer("Floater Timer - Coin", 0.5f, note("second done"), noteTick("second"));
  world.frames(2, kDt);
  EXPECT_THAT(log, ElementsAre("second@0.250000", "first done", "second@0.375000"));
  world.frames(3, kDt);
  EXPECT_THAT(log, ElementsAre("second@0.250000", "first done", "second@0.375000", "second@0.500000", "second@0.625000", "second done"));
}

TEST_F(Timers, TimerRestartedFromItsOwnFinishRunsItsFullDurationEachTime) {
  std::vector<float> finishedAt;
  // Capturing itself by reference lets restart hand itself to the next timer, so the variable has
  // to stay in scope until the last frame has run.
  std::function<void()> restart = [&] {
    finishedAt.push_back(world.world.clock().realTime());
    GameTimer::CreateTimer("Force Reduce", 0.25f, restart);
  };
  GameTimer::CreateTimer("Force Reduce", 0.25f, restart);
  world.frames(12, kDt);
  // Past 0.25 at 0.375, where the next one starts; it joins at 0.5 and is past its end at 0.75.
  EXPECT_THAT(finishedAt, ElementsAre(0.375f, 0.75f, 1.125f, 1.5f));
}

TEST_F(Timers, FailingCallbacksAreLoggedAndThePassGoesOn) {
  coretest::LogCapture errors;
  // The first tick runs inside CreateTimer, so an exception that the pass did not catch would come
  // out right here.
  EXPECT_NO_THROW(
      GameTimer::CreateTimer("bad tick", 0.125f, note("bad finished"), [](const TickInfo&) { throw std::runtime_error("boom"); }));
  GameTimer::CreateTimer("good", 0.125f, note("good finished"), noteTick("good"));
  GameTimer::CreateTimer("bad finish", 0, [] { throw 42; });
  world.frames(2, kDt);
  // The tick fails twice, at 0 inside CreateTimer and at 0.125. A failed tick does not end its
  // timer, which still finishes at 0.25 like the good one.
  EXPECT_THAT(errors.errors, ElementsAre("timer \"bad tick\": OnTick failed: boom", "timer \"bad tick\": OnTick failed: boom",
                                         "timer \"bad finish\": OnFinish failed with an unknown error"));
  EXPECT_THAT(log, ElementsAre("good@0.125000", "bad finished", "good finished"));

  world.frame(kDt);
  EXPECT_EQ(routines(), 0u) << "every timer left, failed or not";
  GameTimer::CreateTimer("after", 1, {}, noteTick("after"));
  EXPECT_THAT(log.back(), "after@0.375000") << "not left marked running";
}

TEST_F(Timers, CallbacksWrappedWithTheirOwnerStopWhenTheOwnerIsDestroyed) {
  engine::SceneObject& obj = world.make("Notice");
  Counter& c = obj.addComponent<Counter>();
  Counter::calls = 0;
  // The tick at creation counts 1. Once the object is gone the timer still runs to its end, but
  // the wrappers drop the tick at 0.125 and the finish at 0.25.
  GameTimer::CreateTimer("Floater", 0.125f, WhileAlive(&c, &Counter::Hit),
                         WhileAlive(&c, [](Counter& self, const TickInfo&) { self.Hit(); }));
  EXPECT_EQ(Counter::calls, 1);
  world.world.destroyNow(obj);
  world.frames(3, kDt);
  EXPECT_EQ(Counter::calls, 1);
  EXPECT_EQ(routines(), 0u);
}

TEST_F(Timers, TimersOutliveSceneUnloads) {
  engine::Scene& level = world.world.scenes().createScene("level", 1);
  level.createObject("Enemy");
  GameTimer::CreateTimer("Force Reduce", 100, {}, noteTick("tick"));
  // The unload falls between the ticks at 0 and 0.125; timers hang on the world, not on a scene.
  world.world.scenes().unloadNow(level);
  world.frame(kDt);
  EXPECT_THAT(log, ElementsAre("tick@0.000000", "tick@0.125000"));
}

TEST(TimerWorlds, TimersEndWithTheWorldThatRanThem) {
  std::vector<std::string> log;
  auto first = std::make_unique<engine::testing::TestWorld>();
  GameTimer::CreateTimer("Force Reduce", 100, {}, [&](const TickInfo&) { log.push_back("old"); });
  first->frame(kDt);
  first.reset();
  log.clear();

  engine::testing::TestWorld second;
  second.frames(2, kDt);
  EXPECT_THAT(log, IsEmpty()) << "nothing of the old world runs on";
  GameTimer::CreateTimer("fresh", 100, {}, [&](const TickInfo& t) { log.push_back("fresh@" + std::to_string(t.Now)); });
  EXPECT_THAT(log, ElementsAre("fresh@0.250000")) << "idle again, so the first pass ran at once";
  GameTimer::CancleTimer("Force Reduce");  // gone with its world: nothing to cancel
}

TEST_F(Timers, RoutineStoppedFromOutsideLeavesTheServiceReadyToStartAgain) {
  GameTimer::CreateTimer("long", 10, {}, noteTick("long"));
  // This kills the routine without letting it reach its own end, so the service has to notice that
  // it is gone. The frame at 0.125 ticks nothing; the next CreateTimer then starts a pass that
  // walks both timers, oldest first.
  world.world.routines().stopAll();
  world.frame(kDt);
  GameTimer::CreateTimer("next", 10, {}, noteTick("next"));
  EXPECT_THAT(log, ElementsAre("long@0.000000", "long@0.125000", "next@0.125000")) << "a new routine at once, the old timer kept";
}

TEST(TimerWorlds, CreatingWithoutAWorldIsReported) {
  ASSERT_EQ(engine::World::current(), nullptr);
  coretest::LogCapture errors;
  bool called = false;
  GameTimer::CreateTimer("orphan", 0, [&] { called = true; });
  // Cancelling without a world logs nothing, so the list below holds just the failed creation.
  GameTimer::CancleTimer("orphan");
  EXPECT_FALSE(called);
  EXPECT_THAT(errors.errors, ElementsAre("timer \"orphan\" was not created: no world is running"));
}
