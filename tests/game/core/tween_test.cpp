/*
 * Checks Tween and Glide by stepping a world's clock, mostly in quarter seconds, and comparing the
 * values handed to the callbacks. The tweens share one routine: begun while it is idle, a tween
 * takes its first step inside Lerp; begun while it runs, it waits for the next pass but counts
 * time from the Lerp call. A pass visits the newest tween first. One that is past its end gets its
 * end value, then its finish callback, and leaves. Glide holds at most one tween and stops it when
 * given a new target or destroyed.
 */
#include <map>
#include <stdexcept>
#include <variant>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_fixtures.h"
#include "engine/platform/random.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "game/core/tween.h"
#include "game/core/while_alive.h"
#include "support/test_world.h"

using namespace Quellan;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr double kDt = 0.25;  // exact in float, so every step value is exact too

class Tweens : public ::testing::Test {
 protected:
  engine::testing::TestWorld world;
  std::vector<std::string> log;

  std::function<void(float)> noteStep(std::string who) {
    return [this, who](float v) { log.push_back(who + "=" + std::to_string(v)); };
  }
  std::function<void()> note(std::string what) {
    return [this, what] { log.push_back(what); };
  }
  size_t routines() { return world.world.routines().count(); }
};

struct Fader : engine::Component {
  static inline std::vector<float> seen;
  void SetAlpha(float a) { seen.push_back(a); }
};

}  // namespace

TEST_F(Tweens, FloatGlideStepsOncePerFrameThenLandsExactlyOnItsEnd) {
  std::vector<float> steps;
  int finishes = 0;
  const int id = Tween::Lerp(
      0, 10, 1, [&](float v) { steps.push_back(v); }, [&] { ++finishes; });
  EXPECT_THAT(steps, ElementsAre(0.0f)) << "the first step comes before Lerp returns";
  EXPECT_GE(id, 100000);
  EXPECT_LT(id, 999999);

  world.frames(5, kDt);
  // The 10 comes twice: at 1.0 the tween has reached its end but not passed it, and at 1.25 the
  // finishing pass steps once more with the exact end value.
  EXPECT_THAT(steps, ElementsAre(0.0f, 2.5f, 5.0f, 7.5f, 10.0f, 10.0f));
  EXPECT_EQ(finishes, 1);
  EXPECT_FALSE(Tween::StopTween(id)) << "a finished tween is gone";

  EXPECT_EQ(routines(), 1u);
  world.frame(kDt);
  EXPECT_EQ(routines(), 0u) << "idle from the pass after the last tween left";
  Tween::Lerp(1, 2, 1, [&](float v) { steps.push_back(v); });
  EXPECT_EQ(steps.back(), 1.0f) << "a new tween starts the routine again";
}

TEST_F(Tweens, ZeroOrNegativeDurationFinishesAtItsFirstPassWithTheEndValue) {
  for (float duration : {0.0f, -1.0f}) {
    log.clear();
    const int id = Tween::Lerp(3, 7, duration, noteStep("step"), note("finish"));
    EXPECT_THAT(log, ElementsAre("step=7.000000", "finish")) << "no 0/0 step; duration " << duration;
    EXPECT_FALSE(Tween::StopTween(id));
    // Lets the routine notice that it is idle and end, so that the next duration is also handled
    // inside Lerp.
    world.frame(kDt);
  }
  // Begun while the routine runs, it waits for the next pass like any other.
  Tween::Lerp(0, 1, 10, {});
  log.clear();
  Tween::Lerp(3, 7, 0, noteStep("step"), note("finish"));
  EXPECT_THAT(log, IsEmpty());
  world.frame(kDt);
  EXPECT_THAT(log, ElementsAre("step=7.000000", "finish"));
}

TEST_F(Tweens, TweensBegunByCallbacksAreFirstSteppedAtTheNextPass) {
  bool begun = false;
  Tween::Lerp(0, 1, 10, [&](float) {
    if (begun) return;
    begun = true;
    Tween::Lerp(100, 200, 1, noteStep("from step"));
  });
  // Its end is at 0.1, so the frame at 0.25 finishes it and begins the tween from 5 to 6, which is
  // a quarter done at 0.5: 5.25. The one begun by the step counts from 0 and reads 100 + 100 *
  // 0.25 = 125 at its first pass.
  Tween::Lerp(0, 1, 0.1f, {}, [&] { Tween::Lerp(5, 6, 1, noteStep("from finish")); });
  EXPECT_THAT(log, IsEmpty());
  world.frame(kDt);  // the short one finishes here
  EXPECT_THAT(log, ElementsAre("from step=125.000000"));
  world.frame(kDt);
  EXPECT_THAT(log, ElementsAre("from step=125.000000", "from finish=5.250000", "from step=150.000000"));
}

TEST_F(Tweens, StoppedTweenIsNeverCalledAgain) {
  const int id = Tween::Lerp(0, 1, 1, noteStep("a"), note("a done"));
  world.frame(kDt);
  EXPECT_TRUE(Tween::StopTween(id));
  EXPECT_FALSE(Tween::StopTween(id));
  EXPECT_FALSE(Tween::StopTween(-1));
  world.frames(6, kDt);
  EXPECT_THAT(log, ElementsAre("a=0.000000", "a=0.250000"));
}

TEST_F(Tweens, AFinishedTweenIsOverForItsOwnCallbacksAndLeavesTheOthersInOrder) {
  // Oldest first: a, short, c; the short one finishes in the first pass, in the middle.
  Tween::Lerp(0, 1, 10, noteStep("a"));
  int shortId = 0;
  // Captured by reference, since the identifier is known only once Lerp has returned. The routine
  // already runs, so the callback comes in a later pass, when shortId is set.
  shortId = Tween::Lerp(0, 1, 0.1f, {}, [&] { log.push_back(Tween::StopTween(shortId) ? "stopped itself" : "already over"); });
  Tween::Lerp(0, 1, 10, noteStep("c"));
  log.clear();
  world.frame(kDt);
  world.frame(kDt);
  EXPECT_THAT(log, ElementsAre("c=0.025000", "already over", "a=0.025000", "c=0.050000", "a=0.050000"));
}

TEST_F(Tweens, OldestTweenWinsWhenSeveralWriteOneTarget) {
  float target = -1;
  std::vector<float> shown;
  Tween::Lerp(0, 10, 1, [&](float v) { target = v; });
  world.frame(0);  // a pass with no time passing: both tweens start at the same moment
  Tween::Lerp(5, 15, 1, [&](float v) { target = v; });
  for (int i = 0; i < 4; ++i) {
    world.frame(kDt);
    shown.push_back(target);
  }
  // At 0.25 the second tween writes 5 + 10 * 0.25 = 7.5, then the first writes 2.5 over it,
  // because passes go from newest to oldest.
  EXPECT_THAT(shown, ElementsAre(2.5f, 5.0f, 7.5f, 10.0f));
}

TEST_F(Tweens, CallbacksThatStopOtherTweensLoseNothingElse) {
  // Oldest first: a, b, c. Passes visit c, b, a.
  std::map<std::string, int> ids;
  bool stopNow = false;
  ids["a"] = Tween::Lerp(0, 1, 10, noteStep("a"));
  ids["b"] = Tween::Lerp(0, 1, 10, noteStep("b"));
  ids["c"] = Tween::Lerp(0, 1, 10, [&](float v) {
    log.push_back("c=" + std::to_string(v));
    if (stopNow) {
      // The turn of a comes after c and b, so stopping it here must also keep it from being
      // stepped later in this same pass.
      EXPECT_TRUE(Tween::StopTween(ids["a"]));
    }
  });
  world.frame(kDt);
  log.clear();
  stopNow = true;
  world.frame(kDt);
  stopNow = false;
  world.frame(kDt);
  EXPECT_THAT(log, ElementsAre("c=0.050000", "b=0.050000", "c=0.075000", "b=0.075000"));
}

TEST_F(Tweens, FinishThatBeginsOneTweenAndStopsAnother) {
  const int victim = Tween::Lerp(0, 1, 10, noteStep("victim"));
  Tween::Lerp(0, 1, 0.2f, {}, [&] {
    log.push_back("done");
    // The list changes twice while it is being walked: one tween leaves before its turn and one
    // joins. Neither may be called in this pass; the new one starts at 0.25 and reads 4 * 0.25 = 1
    // at 0.5.
    Tween::StopTween(victim);
    Tween::Lerp(0, 4, 1, noteStep("new"));
  });
  log.clear();
  world.frame(kDt);  // newest first: the short one finishes before the victim's turn
  EXPECT_THAT(log, ElementsAre("done"));
  world.frame(kDt);
  EXPECT_THAT(log, ElementsAre("done", "new=1.000000"));
}

TEST_F(Tweens, BeginningATweenDrawsNothingFromTheRandomStream) {
  // A glide added for looks must leave a seed's levels and fights as they were.
  engine::random::seed(7);
  const float expected = engine::random::value();
  // Seeding again rewinds the stream; if Lerp or To drew a number, for an identifier say, the next
  // value would differ from expected.
  engine::random::seed(7);
  Tween::Lerp(0, 1, 10, noteStep("glide"));
  Glide glide;
  glide.To(0, 1, 10, noteStep("glide"));
  EXPECT_EQ(engine::random::value(), expected);
}

TEST_F(Tweens, IdentifiersAreNeverSharedByRunningTweensEvenAfterTheyWrap) {
  const int longOne = Tween::Lerp(0, 1, 1000, {});
  ASSERT_GE(longOne, 100000);
  ASSERT_LT(longOne, 999999);
  // Enough short ones to go once round the whole range and come back to the long one's number.
  int previous = longOne;
  bool wrapped = false;
  // The range holds 999999 - 100000 = 899999 numbers and the long tween keeps one of them, so this
  // many new ones have to step over it.
  for (int i = 0; i < 999999 - 100000; ++i) {
    const int id = Tween::Lerp(0, 1, 0, {});
    // Keeps the list down to about a hundred finished or waiting tweens. This makes 9000 frames in
    // all, which the long tween's 1000 s must outlast.
    if (i % 100 == 0) world.frame();  // the finished ones leave at the pass
    ASSERT_NE(id, longOne);
    ASSERT_NE(id, -1);
    ASSERT_GE(id, 100000);
    ASSERT_LT(id, 999999);
    wrapped = wrapped || id < previous;
    previous = id;
  }
  EXPECT_TRUE(wrapped);
  world.frame();
  EXPECT_TRUE(Tween::StopTween(longOne)) << "the long one is still the only holder of its identifier";
  EXPECT_FALSE(Tween::StopTween(longOne));
}

TEST_F(Tweens, FailingCallbacksAreLoggedAndThePassGoesOn) {
  coretest::LogCapture errors;
  int id = -1;
  EXPECT_NO_THROW(id = Tween::Lerp(
                      0, 1, 0.25f, [](float) { throw std::runtime_error("bad step"); }, note("bad finished")));
  Tween::Lerp(0, 1, 0.25f, noteStep("good"), [] { throw std::logic_error("bad finish"); });
  world.frames(2, kDt);
  // The bad step fails at 0 and at 0.25. At 0.5 the newer tween goes first and its finish fails,
  // then the bad tween's last step fails too, and its own finish is still called.
  EXPECT_THAT(
      errors.errors,
      ElementsAre("tween " + std::to_string(id) + ": OnStep failed: bad step", "tween " + std::to_string(id) + ": OnStep failed: bad step",
                  ::testing::EndsWith(": OnFinish failed: bad finish"), "tween " + std::to_string(id) + ": OnStep failed: bad step"));
  EXPECT_THAT(log, ElementsAre("good=1.000000", "good=1.000000", "bad finished"));
  world.frame(kDt);
  EXPECT_EQ(routines(), 0u) << "both left, failed or not";
  log.clear();
  Tween::Lerp(0, 1, 1, noteStep("after"));
  EXPECT_THAT(log, ElementsAre("after=0.000000")) << "not left marked working";
}

TEST_F(Tweens, StepsWrappedWithTheirOwnerStopWhenTheOwnerIsDestroyed) {
  engine::SceneObject& obj = world.make("Notice");
  Fader& f = obj.addComponent<Fader>();
  Fader::seen.clear();
  // The finish would add -1 to the list; neither that nor a step later than 0.25 may appear once
  // the object is gone.
  Tween::Lerp(0, 1, 1, WhileAlive(&f, &Fader::SetAlpha), WhileAlive(&f, [](Fader& self) { self.SetAlpha(-1); }));
  world.frame(kDt);
  world.world.destroyNow(obj);
  world.frames(6, kDt);
  EXPECT_THAT(Fader::seen, ElementsAre(0.0f, 0.25f));
}

TEST(TweenWorlds, TweensEndWithTheWorldThatRanThem) {
  std::vector<float> steps;
  auto first = std::make_unique<engine::testing::TestWorld>();
  const int id = Tween::Lerp(0, 1, 100, [&](float v) { steps.push_back(v); });
  first.reset();
  steps.clear();
  engine::testing::TestWorld second;
  second.frames(2, kDt);
  EXPECT_THAT(steps, IsEmpty());
  EXPECT_FALSE(Tween::StopTween(id));
  Tween::Lerp(5, 6, 1, [&](float v) { steps.push_back(v); });
  EXPECT_THAT(steps, ElementsAre(5.0f)) << "idle again, so the first pass ran at once";
}

TEST_F(Tweens, ColourAndVectorOperationsInterpolateEachComponentAndClamp) {
  TweenData d;
  d.Start = 10;
  d.Duration = 2;
  d.From = engine::Vec4(0, 1, 0, 1);
  d.To = engine::Vec4(1, 0, 0, 0);
  // (11 - 10) / 2 = 0.5, so each component is halfway, alpha included.
  EXPECT_EQ(std::get<engine::Vec4>(TweenOps::ColorLerp(d, 11)), engine::Vec4(0.5f, 0.5f, 0, 0.5f));
  d.From = engine::Vec2(0, 10);
  d.To = engine::Vec2(4, 20);
  EXPECT_EQ(std::get<engine::Vec2>(TweenOps::Vector2Lerp(d, 9)), engine::Vec2(0, 10)) << "before the start";
  EXPECT_EQ(std::get<engine::Vec2>(TweenOps::Vector2Lerp(d, 13)), engine::Vec2(4, 20)) << "after the end";
  d.From = engine::Vec3(1, 2, 3);
  d.To = engine::Vec3(3, 2, 1);
  // (10.5 - 10) / 2 = 0.25, so x is 1 + 2 * 0.25 = 1.5 and z is 3 - 2 * 0.25 = 2.5.
  EXPECT_EQ(std::get<engine::Vec3>(TweenOps::Vector3Lerp(d, 10.5f)), engine::Vec3(1.5f, 2, 2.5f));
  EXPECT_THROW(TweenOps::FloatLerp(d, 11), std::bad_variant_access) << "an operation of another kind";

  std::vector<engine::Vec4> colours;
  Tween::Lerp(
      engine::Vec4(0), engine::Vec4(1, 1, 1, 0), 1, [&](const engine::Vec4& c) { colours.push_back(c); }, note("faded"));
  world.frames(5, kDt);
  EXPECT_THAT(colours, ElementsAre(engine::Vec4(0), engine::Vec4(0.25f, 0.25f, 0.25f, 0), engine::Vec4(0.5f, 0.5f, 0.5f, 0),
                                   engine::Vec4(0.75f, 0.75f, 0.75f, 0), engine::Vec4(1, 1, 1, 0), engine::Vec4(1, 1, 1, 0)));
  EXPECT_THAT(log, ElementsAre("faded"));
}

TEST_F(Tweens, RoutineStoppedFromOutsideLeavesTheServiceReadyToStartAgain) {
  Tween::Lerp(0, 1, 10, noteStep("long"));
  world.world.routines().stopAll();
  world.frame(kDt);
  Tween::Lerp(0, 1, 10, noteStep("next"));
  // The frame without a routine steps nothing, but time goes on: long stands at 0.25 / 10 = 0.025
  // when the new routine first visits it, after the newer tween.
  EXPECT_THAT(log, ElementsAre("long=0.000000", "next=0.000000", "long=0.025000")) << "a new routine at once, the old tween kept";
}

TEST(TweenWorlds, BeginningWithoutAWorldIsReported) {
  ASSERT_EQ(engine::World::current(), nullptr);
  coretest::LogCapture errors;
  bool stepped = false;
  // -1 lies outside the identifier range, so it cannot be mistaken for a running tween, and
  // StopTween answers false to it.
  EXPECT_EQ(Tween::Lerp(0, 1, 1, [&](float) { stepped = true; }), -1);
  EXPECT_FALSE(stepped);
  EXPECT_THAT(errors.errors, ElementsAre("a tween was not begun: no world is running"));
}

// --- Glide ----------------------------------------------------------------------------------------

// A new target replaces the glide under way: the old one is never called again, the new one sets
// off from what was shown, and one value a frame comes out however many targets arrive.
TEST_F(Tweens, GlideReplacesTheGlideUnderWay) {
  Glide glide;
  EXPECT_FALSE(glide.Shown().has_value());
  glide.To(0, 10, 1, noteStep("a"), note("a done"));
  world.frame(kDt);
  EXPECT_EQ(glide.Shown(), 2.5f);
  log.clear();
  // No pass comes between these calls, so Shown stays at 2.5 and each To replaces the one before.
  // Only the last survives, going from 2.5 to 4.5 by 0.5 a frame.
  for (float target : {20.0f, 30.0f, 4.5f}) glide.To(*glide.Shown(), target, 1, noteStep("b"), note("b done"));
  EXPECT_THAT(log, IsEmpty()) << "begun while the routine runs, stepped at the next pass";
  world.frames(5, kDt);
  EXPECT_THAT(log, ElementsAre("b=3.000000", "b=3.500000", "b=4.000000", "b=4.500000", "b=4.500000", "b done"));
  EXPECT_FALSE(glide.Running());
  EXPECT_EQ(glide.Shown(), 4.5f);
}

// A glide of no duration begun while idle ends inside To; a glide that goes takes its tween with it.
TEST_F(Tweens, GlideEndsCleanlyWhenItFinishesAtOnceOrIsDestroyed) {
  {
    Glide glide;
    glide.To(3, 7, 0, noteStep("at once"), note("at once done"));
    EXPECT_THAT(log, ElementsAre("at once=7.000000", "at once done"));
    EXPECT_FALSE(glide.Running()) << "finished before its identifier was known";
    // The routine has not yet noticed that it is idle, so this glide has taken no step when the
    // scope ends and destroys it. The 8 frames below last 2 s, long enough for its finish to show
    // if it still ran.
    glide.To(7, 8, 1, noteStep("gone"), note("gone done"));
    EXPECT_TRUE(glide.Running());
  }
  log.clear();
  world.frames(8, kDt);
  EXPECT_THAT(log, IsEmpty());
}
