/*
 * Plays an AnimCurvePlayer through hand-counted physics steps and checks the pose it writes, when
 * its end event fires and how restarts behave. SetUp writes the shared curve assets; prop() then
 * builds an object from a template of its own, advances game time and hooks a listener that counts
 * ends. A test calls Play(), which takes the first sample itself, and then steps(n). Each step
 * adds 0.5 s, so normalized time grows by 0.5 divided by the duration. The end counter belongs to
 * the fixture, not to a prop, so tests with several props reset it between them.
 */
#include <cmath>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_fixtures.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "engine/scene/scene_object.h"
#include "game/core/anim_curve_player.h"
#include "game/core/register_curve_player.h"
#include "support/temp_content.h"
#include "support/test_world.h"

using Quellan::AnimCurvePlayer;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace {

// Absolute tolerance per axis, for values that come out of curve or angle arithmetic. Poses that
// must be left or put back untouched are compared with EXPECT_EQ instead.
constexpr float kTol = 1e-4f;

// Takes whatever has x, y and z members. The parameters may be ints or floats, as in Near(0, 120,
// 0), hence the casts to float before comparing.
MATCHER_P3(Near, x, y, z, "is near (" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + ")") {
  *result_listener << "is (" << arg.x << ", " << arg.y << ", " << arg.z << ")";
  return std::abs(arg.x - float(x)) < kTol && std::abs(arg.y - float(y)) < kTol && std::abs(arg.z - float(z)) < kTol;
}

// Physics steps half a second long, one per physicsStep(), so game time moves in exact halves and
// every sampled point is known.
class CurvePlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    coretest::registerTypes();
    game::registerCurvePlayerTypes(engine::TypeRegistry::global());
    // prop() passes 10 seconds in a single frame, so the cap on frame time has to lie above that.
    world.world.clock().setMaxFrameTime(100);
    // 0.5 is exact in binary, so adding up steps brings no rounding and a playback ends on the
    // step a test expects.
    world.world.clock().setPhysicsStepLength(0.5f);
    // Ramp reads the normalized time itself on every axis; Turn goes 0 to 180 degrees about y.
    const std::string ramp = R"({"keys": [[0, 0, 1, 1], [1, 1, 1, 1]]})";
    files.write("assets/Ramp.json", R"({"type": "AnimationCurve3DSO", "X": )" + ramp + R"(, "Y": )" + ramp + R"(, "Z": )" + ramp + "}");
    // Only Y has a curve. The replacing rotation case expects (0, 90, 0), so an axis without a
    // curve reads as 0; Zero below relies on the same for its three axes.
    files.write("assets/Turn.json", R"({"type": "AnimationCurve3DSO", "Y": {"keys": [[0, 0, 180, 180], [1, 180, 180, 180]]}})");
    files.write("assets/Zero.json", R"({"type": "AnimationCurve3DSO"})");
  }

  // A prop at (1, 2, 3), turned 30 degrees about y and scaled 2, with a player configured by
  // `fields`; game time is then 10 and the player takes part in the physics steps.
  AnimCurvePlayer& prop(const std::string& fields) {
    // The running number gives each call its own template, so a test can build several props with
    // different fields. `fields` is pasted in after the type, so it must be non-empty and must not
    // end in a comma.
    files.write("templates/prop" + std::to_string(count_) + ".json",
                R"({"name": "Prop", "position": [1, 2, 3], "rotation": [0, 30, 0], "scale": [2, 2, 2],
                    "components": [{"type": "AnimCurvePlayer", )" +
                    fields + "}]}");
    engine::SceneObject& o = engine::Template::get("prop" + std::to_string(count_++)).instantiate(nullptr);
    // Moves the clock off zero before Play(). A playback timed from zero instead of from its own
    // start would already be over.
    world.frame(10);
    auto* player = o.getComponent<AnimCurvePlayer>();
    // Counts into the fixture, whichever prop ended. The listener captures the fixture.
    player->OnAnimationEnd.AddListener(engine::Delegate<void()>::function([this] { ++ends; }));
    return *player;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) world.physicsStep();
  }
  static engine::Transform& tr(AnimCurvePlayer& p) { return p.transform(); }

  // Members are destroyed in reverse order, so the world and its objects go first, while the log
  // capture and the content files still exist.
  engine::testing::TempContent files;
  coretest::LogCapture log;
  engine::testing::TestWorld world;
  int ends = 0;

 private:
  int count_ = 0;
};

}  // namespace

// With a duration of 2, game times 10.5, 11 and 11.5 give 0.25, 0.5 and 0.75. At 12 the elapsed
// time equals the duration, and reaching it already counts as the end.
TEST_F(CurvePlayer, SamplesNormalizedGameTimeAndEndsAtTheFirstStepPastTheDuration) {
  AnimCurvePlayer& p =
      prop(R"("_animDuration": 2, "_keepEndTransform": true, "_doPositionAnim": true, "_positionAnim": {"asset": "Ramp"})");
  ASSERT_FLOAT_EQ(world.world.clock().gameTime(), 10);
  p.Play();
  EXPECT_TRUE(p.AnimationState());
  EXPECT_THAT(tr(p).position(), Near(0, 0, 0)) << "the first step is taken inside Play";

  const float expected[] = {0.25f, 0.5f, 0.75f};
  for (float s : expected) {
    steps(1);
    EXPECT_THAT(tr(p).position(), Near(s, s, s));
  }
  EXPECT_EQ(ends, 0);

  steps(1);  // game time 12
  EXPECT_FALSE(p.AnimationState());
  EXPECT_EQ(ends, 1);
  EXPECT_THAT(tr(p).position(), Near(0.75f, 0.75f, 0.75f)) << "the end step samples nothing: the kept pose is the last sampled";

  steps(3);
  EXPECT_EQ(ends, 1) << "an ended playback stays ended";
}

// Without the additive flag a channel replaces the start value; with it the curve value is added.
// At 0.5, Turn gives 90 degrees, or 30 + 90 = 120 when additive. Scale is added too, not
// multiplied: 2 + 0.5 = 2.5, and adding Zero leaves it at 2.
TEST_F(CurvePlayer, EachChannelSetsOrAddsToTheStartPose) {
  struct Case {
    const char* fields;
    engine::Vec3 position, euler, scale;  // at normalized time 0.5
  };
  const Case cases[] = {
      {R"("_doPositionAnim": true, "_positionAnim": {"asset": "Ramp"})", {0.5f, 0.5f, 0.5f}, {0, 30, 0}, {2, 2, 2}},
      {R"("_doPositionAnim": true, "_positionAnim": {"asset": "Ramp"}, "_additivePosition": true)",
       {1.5f, 2.5f, 3.5f},
       {0, 30, 0},
       {2, 2, 2}},
      {R"("_doRotationAnim": true, "_rotationAnim": {"asset": "Turn"})", {1, 2, 3}, {0, 90, 0}, {2, 2, 2}},
      {R"("_doRotationAnim": true, "_rotationAnim": {"asset": "Turn"}, "_additiveRotation": true)", {1, 2, 3}, {0, 120, 0}, {2, 2, 2}},
      {R"("_doScaleAnim": true, "_scaleAnim": {"asset": "Zero"})", {1, 2, 3}, {0, 30, 0}, {0, 0, 0}},
      {R"("_doScaleAnim": true, "_scaleAnim": {"asset": "Zero"}, "_additiveScale": true)", {1, 2, 3}, {0, 30, 0}, {2, 2, 2}},
      {R"("_doScaleAnim": true, "_scaleAnim": {"asset": "Ramp"}, "_additiveScale": true)", {1, 2, 3}, {0, 30, 0}, {2.5f, 2.5f, 2.5f}},
      // Switched off, a channel is left alone even with curves configured.
      {R"("_positionAnim": {"asset": "Ramp"}, "_doScaleAnim": true, "_scaleAnim": {"asset": "Ramp"})",
       {1, 2, 3},
       {0, 30, 0},
       {0.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    AnimCurvePlayer& p = prop(std::string(R"("_animDuration": 2, )") + c.fields);
    p.Play();
    // Two steps are 1 s of the 2 s duration, so the curves are read at 0.5. Props of earlier
    // passes are still in the world, but each case looks at its own alone.
    steps(2);
    EXPECT_THAT(tr(p).position(), Near(c.position.x, c.position.y, c.position.z));
    EXPECT_THAT(tr(p).eulerAngles(), Near(c.euler.x, c.euler.y, c.euler.z));
    EXPECT_THAT(tr(p).localScale(), Near(c.scale.x, c.scale.y, c.scale.z));
  }
}

// The prop stands at (1, 2, 3) and Ramp reads 0 at time 0, so the jump to the origin shows before
// any physics step has run.
TEST_F(CurvePlayer, NonAdditivePositionJumpsToTheCurvesAtTheFirstStep) {
  AnimCurvePlayer& p = prop(R"("_animDuration": 2, "_doPositionAnim": true, "_positionAnim": {"asset": "Ramp"})");
  p.Play();
  EXPECT_THAT(tr(p).position(), Near(0, 0, 0));
}

// With a duration of 1, Play() samples at 0, the first step samples at 0.5 and the second ends the
// run. The kept pose is therefore the one for 0.5, not for the end of the curves: position 1 +
// 0.5, rotation 30 + 90, scale 0.5.
TEST_F(CurvePlayer, EndRestoresTheStartPoseUnlessToldToKeepTheLast) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keep" : "restore");
    AnimCurvePlayer& p = prop(std::string(R"("_animDuration": 1, "_keepEndTransform": )") + (keep ? "true" : "false") +
                              R"(, "_doPositionAnim": true, "_positionAnim": {"asset": "Ramp"}, "_additivePosition": true,
                                 "_doRotationAnim": true, "_rotationAnim": {"asset": "Turn"}, "_additiveRotation": true,
                                 "_doScaleAnim": true, "_scaleAnim": {"asset": "Ramp"})");
    p.Play();
    steps(2);
    EXPECT_EQ(ends, 1);
    if (keep) {
      EXPECT_THAT(tr(p).position(), Near(1.5f, 2.5f, 3.5f));
      EXPECT_THAT(tr(p).eulerAngles(), Near(0, 120, 0));
      EXPECT_THAT(tr(p).localScale(), Near(0.5f, 0.5f, 0.5f));
    } else {
      EXPECT_EQ(tr(p).position(), engine::Vec3(1, 2, 3)) << "exactly where it stood";
      EXPECT_THAT(tr(p).eulerAngles(), Near(0, 30, 0));
      EXPECT_EQ(tr(p).localScale(), engine::Vec3(2, 2, 2));
    }
    // The second pass builds a new prop but shares the counter.
    ends = 0;
  }
}

// An elapsed time of 0 already reaches a duration of 0, so the end comes before the first sample.
// Nothing has moved the prop, and it stands at its start position whether the end pose is kept or
// not.
TEST_F(CurvePlayer, ZeroDurationEndsInsidePlayWithoutSampling) {
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keep" : "restore");
    AnimCurvePlayer& p = prop(std::string(R"("_animDuration": 0, "_keepEndTransform": )") + (keep ? "true" : "false") +
                              R"(, "_doPositionAnim": true, "_positionAnim": {"asset": "Ramp"})");
    p.Play();
    EXPECT_FALSE(p.AnimationState());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(tr(p).position(), engine::Vec3(1, 2, 3)) << "the curves would have put it at the origin";
    ends = 0;
  }
}

// The end event is wired to the player's own Play(), so a new run begins while the old one is
// still being ended. The two halves differ in when the new run takes its first step.
TEST_F(CurvePlayer, ReplayFromTheEndCallback) {
  const std::string replay = R"("OnAnimationEnd": [{"target": {"component": "Prop:AnimCurvePlayer"}, "call": "Play"}],
                                "_doPositionAnim": true, "_positionAnim": {"asset": "Ramp"}, "_keepEndTransform": true, )";

  // Zero length: each replay would end at once and call back in; it waits for the next step.
  AnimCurvePlayer& instant = prop(replay + R"("_animDuration": 0)");
  instant.Play();
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(instant.AnimationState()) << "replayed, its first step still to come";
  // One end came inside Play(); each of the three steps ends the waiting run and starts the next,
  // making 4.
  steps(3);
  EXPECT_EQ(ends, 4) << "one end per physics step";
  EXPECT_EQ(tr(instant).position(), engine::Vec3(1, 2, 3));

  // With a length, the replay's first step is still taken at once.
  instant.object().setActive(false);
  // The zero-length prop had to be switched off first: it would go on adding an end per step to
  // the shared counter.
  AnimCurvePlayer& looped = prop(replay + R"("_animDuration": 1)");
  ends = 0;
  looped.Play();
  // Samples at 0 and 0.5, then the second step ends the run and replays it. Ramp at 0 puts the
  // prop at the origin; without that sample it would have kept (0.5, 0.5, 0.5).
  steps(2);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(looped.AnimationState());
  EXPECT_THAT(tr(looped).position(), Near(0, 0, 0)) << "sampled at 0 within the step that ended the last run";
}

// The second Play() comes when the prop stands at (1.5, 2.5, 3.5). Taking that as the new start
// pose would give (2, 3, 4) two steps later.
TEST_F(CurvePlayer, PlayWhilePlayingStartsOverFromTheSameStartPose) {
  AnimCurvePlayer& p =
      prop(R"("_animDuration": 2, "_doPositionAnim": true, "_positionAnim": {"asset": "Ramp"}, "_additivePosition": true)");
  p.Play();
  steps(2);
  EXPECT_THAT(tr(p).position(), Near(1.5f, 2.5f, 3.5f));
  p.Play();
  EXPECT_THAT(tr(p).position(), Near(1, 2, 3)) << "back to the start pose, sampled at 0";
  steps(2);
  EXPECT_THAT(tr(p).position(), Near(1.5f, 2.5f, 3.5f)) << "additive replays do not pile up";
  // Four steps, or 2 s, after the restart. Timed from the first Play(), the end would have come
  // two steps sooner.
  steps(2);
  EXPECT_EQ(ends, 1) << "the restart moved the end along";
}

TEST_F(CurvePlayer, DeactivationSuspendsTheStepsButNotTheClock) {
  AnimCurvePlayer& p =
      prop(R"("_animDuration": 2, "_keepEndTransform": true, "_doPositionAnim": true, "_positionAnim": {"asset": "Ramp"})");
  p.Play();
  steps(1);
  p.object().setActive(false);
  steps(2);  // game time 11.5
  EXPECT_THAT(tr(p).position(), Near(0.25f, 0.25f, 0.25f));
  EXPECT_EQ(ends, 0);
  p.object().setActive(true);
  steps(1);  // 12: measured from the start, the playback is over
  EXPECT_EQ(ends, 1);
  EXPECT_THAT(tr(p).position(), Near(0.25f, 0.25f, 0.25f));
}

// The missing curves are reported while the prop is set up, before Play() is called, and the
// message names both the object and the field.
TEST_F(CurvePlayer, ChannelWithoutCurvesIsReportedAndLeftOut) {
  AnimCurvePlayer& p = prop(R"("_animDuration": 2, "_doPositionAnim": true, "_doScaleAnim": true, "_scaleAnim": {"asset": "Zero"})");
  // Asserted, because the next lines index the first error.
  ASSERT_THAT(log.errors, SizeIs(1));
  EXPECT_THAT(log.errors[0], HasSubstr("\"Prop\""));
  EXPECT_THAT(log.errors[0], HasSubstr("_positionAnim"));
  p.Play();
  steps(1);
  EXPECT_EQ(tr(p).position(), engine::Vec3(1, 2, 3));
  EXPECT_THAT(tr(p).localScale(), Near(0, 0, 0)) << "the configured channel still plays";
}

// Scenes reach these methods by string, so renaming one breaks the wiring without a compile error.
// This checks that the names are registered; it does not run them.
TEST_F(CurvePlayer, OperationsScenesWireByName) {
  const engine::TypeInfo* type = engine::TypeRegistry::global().find("AnimCurvePlayer");
  ASSERT_NE(type, nullptr);
  EXPECT_NE(type->op("Play"), nullptr);
  EXPECT_NE(type->op("PlayReverse"), nullptr);
  EXPECT_THAT(log.errors, IsEmpty());
}
