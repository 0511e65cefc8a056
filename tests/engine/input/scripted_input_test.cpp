/*
 * Checks that touch scripts, written as one JSON object per line, are parsed strictly and replayed
 * through the touch device at the times they give. The playback tests parse a script, hand it to
 * the world's player, advance the world frame by frame and read the touch screen, so parser,
 * player and device are exercised as one path. The other tests give malformed text to the parser
 * and small temporary files to the loader, and check the file, line and problem that the errors
 * carry.
 */
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/input/input.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TestWorld;
using ::testing::HasSubstr;

namespace {

// What the primary touch must report after one frame.
struct Expect {
  TouchPhase phase;
  FingerId id;
  Vec2 position;
  Vec2 delta;
};

// Frames of 1/8 s, a time every script below can hit exactly.
constexpr double kDt = 0.125;

}  // namespace

TEST(ScriptedInput, ADragPlaysThroughTheDeviceAtItsTimes) {
  const InputScript script = ScriptedInput::parse(R"(# a drag, a pause, and a quick tap
{"t": 0.125, "phase": "began", "x": 100, "y": 200}
{"t": 0.25,  "phase": "moved", "x": 110, "y": 200}

{"t": 0.375, "phase": "moved", "x": 130, "y": 210}
{"t": 0.625, "phase": "ended", "x": 135, "y": 210}
{"t": 0.75,  "phase": "began", "x": 300, "y": 400, "finger": 1}
{"t": 0.75,  "phase": "ended", "x": 300, "y": 400, "finger": 1}
)",
                                                  "drag.jsonl");
  ASSERT_EQ(script.touches.size(), 6u);
  EXPECT_EQ(script.touches[0].line, 2);

  using P = TouchPhase;
  // Entry i is checked after frame i + 1, at (i + 1) * 0.125 s. No script line falls on 0.5 s, so
  // the fourth frame is Stationary with a zero delta. The tap begins and ends at 0.75 s, but a
  // frame reports one phase per finger, so its lift appears a frame later, in the seventh. The
  // last entry shows that id and position stay readable once the finger is gone.
  const std::vector<Expect> frames = {
      {P::Began, 0, {100, 200}, {0, 0}},      {P::Moved, 0, {110, 200}, {10, 0}}, {P::Moved, 0, {130, 210}, {20, 10}},
      {P::Stationary, 0, {130, 210}, {0, 0}}, {P::Ended, 0, {135, 210}, {5, 0}},  {P::Began, 1, {300, 400}, {0, 0}},
      {P::Ended, 1, {300, 400}, {0, 0}},      {P::None, 1, {300, 400}, {0, 0}},
  };
  TestWorld t;
  auto& screen = TouchScreen::of(t.world);
  ScriptedInput::of(t.world).play(script);
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    t.frame(kDt);
    const TouchState& p = screen.primaryTouch();
    // Phases are compared by name so that a failure prints words instead of enum numbers.
    EXPECT_STREQ(touchPhaseName(p.phase), touchPhaseName(frames[i].phase));
    EXPECT_EQ(p.touchId, frames[i].id);
    EXPECT_EQ(p.position, frames[i].position);
    EXPECT_EQ(p.delta, frames[i].delta);
  }
  EXPECT_FALSE(ScriptedInput::of(t.world).playing());
}

TEST(ScriptedInput, FeedsBeforeTheDeviceSettlesWhicheverServiceCameFirst) {
  TestWorld t;
  auto& screen = TouchScreen::of(t.world);  // the device is added before the player
  auto& player = ScriptedInput::of(t.world);
  t.frame(kDt);
  // With t at 0 the touch is due in the very next frame. If the device settled its state before
  // the player fed it, the press would show a frame late and the check below would fail.
  player.play(ScriptedInput::parse(R"({"t": 0, "phase": "began", "x": 1, "y": 2})", "now.jsonl"));
  t.frame(kDt);
  EXPECT_TRUE(screen.pressBeganThisFrame()) << "a touch due this frame is seen this frame";
}

TEST(ScriptedInput, GameTimeScriptsWaitWhileTheGameIsPaused) {
  TestWorld t;
  auto& screen = TouchScreen::of(t.world);
  ScriptedInput::of(t.world).play(ScriptedInput::parse(R"({"t": 0.25, "phase": "began", "x": 1, "y": 2})", "g.jsonl"),
                                  ScriptedInput::TimeBase::Game);
  // Four frames at scale 0 cover 0.5 s of frame time, past the touch's 0.25 s, yet game time
  // stands still and nothing may be fed.
  t.world.clock().setTimeScale(0);
  t.frames(4, kDt);
  EXPECT_EQ(screen.touchCount(), 0);
  t.world.clock().setTimeScale(1);
  // Two frames of 0.125 s bring game time to exactly 0.25 s, so the press falls in the second one,
  // the frame just run when the check reads it.
  t.frames(2, kDt);
  EXPECT_TRUE(screen.pressBeganThisFrame());
}

TEST(ScriptedInput, BadLinesNameTheFileLineAndProblem) {
  const std::string began = R"({"t": 0, "phase": "began", "x": 1, "y": 2})";
  // A script with one mistake, the line the error must name, and a part of its problem text.
  struct Case {
    std::string text;
    int line;
    const char* problem;
  };
  const std::vector<Case> cases = {
      {R"({"t": 0, "phase": "press", "x": 1, "y": 2})", 1, "\"phase\" must be one of began, moved, ended, canceled; got \"press\""},
      {R"({"t": 0, "phase": "began", "x": 1,)", 1, "not a JSON object"},
      {R"([0, "began", 1, 2])", 1, "expected one JSON object"},
      {R"({"t": 0, "phase": "began", "y": 2})", 1, "\"x\" is missing"},
      {R"({"t": 0, "phase": "began", "x": "left", "y": 2})", 1, "\"x\" must be a number of pixels"},
      {R"({"t": 0, "phse": "began", "x": 1, "y": 2})", 1, "unknown key \"phse\""},
      {R"({"phase": "began", "x": 1, "y": 2})", 1, "\"t\" is missing"},
      {R"({"t": -1, "phase": "began", "x": 1, "y": 2})", 1, "\"t\" must not be negative"},
      {"#c\n\n" + began + "\n" + R"({"t": 0, "phase": "began", "x": 1, "y": 2})", 4, "finger 0 is already down (since line 3)"},
      {R"({"t": 1, "phase": "began", "x": 1, "y": 2})"
       "\n"
       R"({"t": 0.5, "phase": "ended", "x": 1, "y": 2})",
       2, "goes back in time"},
      {R"({"t": 0, "phase": "moved", "x": 1, "y": 2})", 1, "finger 0 is not down, so it cannot be moved"},
      {began + "\n" + R"({"t": 0, "phase": "ended", "x": 1, "y": 2, "finger": 3})", 2, "finger 3 is not down"},
      {R"({"t": 0, "phase": "began", "x": 1, "y": 2, "finger": -2})", 1, "\"finger\" must be a whole number"},
      {R"({"t": 0, "phase": "began", "x": 1, "y": 2, "finger": 1.5})", 1, "\"finger\" must be a whole number"},
      {R"({"t": 0, "phase": "began", "x": 1e300, "y": 2})", 1, "\"x\" is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ScriptedInput::parse(c.text, "touches.jsonl");
      // Reached only when parse() returns; without it, a bad script that was accepted would pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const InputScriptError& e) {
      EXPECT_EQ(e.file(), "touches.jsonl");
      EXPECT_EQ(e.line(), c.line);
      EXPECT_THAT(e.problem(), HasSubstr(c.problem));
      EXPECT_THAT(e.what(), HasSubstr("touches.jsonl:" + std::to_string(c.line) + ": "));
    }
  }
  // Fine as they are: a cancel needs no position, and the other spelling of it is accepted.
  EXPECT_EQ(ScriptedInput::parse(began + "\n{\"t\": 0, \"phase\": \"cancelled\"}", "ok").touches.size(), 2u);
}

TEST(ScriptedInput, LoadReadsAFileAndNamesItInErrors) {
  // The process id keeps test processes running at the same time out of each other's files.
  const auto dir = std::filesystem::temp_directory_path() / ("bd-input-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string good = (dir / "good.jsonl").string();
  const std::string bad = (dir / "bad.jsonl").string();
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before
  // load() opens the file.
  std::ofstream(good)
      << "{\"t\": 0, \"phase\": \"began\", \"x\": 1, \"y\": 2}\r\n{\"t\": 0.5, \"phase\": \"ended\", \"x\": 1, \"y\": 2}\r\n";
  std::ofstream(bad) << "{\"t\": 0, \"phase\": \"began\", \"x\": 1, \"y\": 2}\n{\"t\": 0.5}\n";

  EXPECT_EQ(ScriptedInput::load(good).touches.size(), 2u) << "CRLF line ends are fine";
  // The inner handler checks the message and then rethrows, so that EXPECT_THROW can still check
  // the exception's type.
  EXPECT_THROW(
      {
        try {
          ScriptedInput::load(bad);
        } catch (const InputScriptError& e) {
          EXPECT_THAT(e.what(), HasSubstr(bad + ":2: \"phase\" is missing"));
          throw;
        }
      },
      InputScriptError);
  EXPECT_THROW(
      {
        try {
          ScriptedInput::load((dir / "missing.jsonl").string());
        } catch (const InputScriptError& e) {
          // No line number here, unlike the case above, because no line was ever read.
          EXPECT_THAT(e.what(), HasSubstr("missing.jsonl: cannot open the file"));
          throw;
        }
      },
      InputScriptError);
  std::filesystem::remove_all(dir);
}
