/*
 * Checks how finger and mouse events, which may arrive in bursts between frames, become one phase
 * per finger per frame. The tests feed the screen, run a frame and then read the touches, since it
 * is the frame that settles the queued events. An event that would hide a phase not yet shown
 * waits for a later frame, so several tests run extra frames without feeding anything. The mouse
 * takes the same path as a finger with an id of its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TestWorld;

namespace {

// One feed call; frames of a case are lists of these, applied just before the frame runs.
struct Feed {
  enum Kind { Down, Move, Up, Cancel } kind;
  FingerId id;
  // Left at 0 for Cancel, which takes only a finger id.
  float x = 0, y = 0;
};

// Feeds the batch in order without running a frame, so all of it lands between two frames.
void apply(TouchScreen& screen, const std::vector<Feed>& batch) {
  for (const Feed& f : batch) {
    switch (f.kind) {
      case Feed::Down: screen.fingerDown(f.id, f.x, f.y); break;
      case Feed::Move: screen.fingerMove(f.id, f.x, f.y); break;
      case Feed::Up: screen.fingerUp(f.id, f.x, f.y); break;
      case Feed::Cancel: screen.fingerCancel(f.id); break;
    }
  }
}

struct Seen {
  TouchPhase phase;
  Vec2 position;
};

// One scenario on a fresh world. The length of the primary list sets how many frames run, and it
// may exceed the feed list so that queued events have time to drain.
struct PhaseCase {
  const char* name;
  std::vector<std::vector<Feed>> frames;  // feed before each frame; frames beyond it get nothing
  std::vector<Seen> primary;              // the primary touch after each frame
};

}  // namespace

TEST(TouchScreen, PrimaryPhasesNeverLoseAPressOrALift) {
  using P = TouchPhase;
  // Two taps fed at once need four frames: Began at (1, 1), Ended, Began at (5, 5), Ended at (6,
  // 6), and then None. Down, move and up in one batch need two: the move folds into the press,
  // which therefore shows at (5, 0), while the lift waits and shows at (9, 0). A move to the spot
  // the finger already holds counts as Stationary.
  const std::vector<PhaseCase> cases = {
      {"down and up between two frames",
       {{{Feed::Down, 1, 10, 20}, {Feed::Up, 1, 10, 20}}},
       {{P::Began, {10, 20}}, {P::Ended, {10, 20}}, {P::None, {10, 20}}}},
      {"two taps between two frames",
       {{{Feed::Down, 1, 1, 1}, {Feed::Up, 1, 1, 1}, {Feed::Down, 1, 5, 5}, {Feed::Up, 1, 6, 6}}},
       {{P::Began, {1, 1}}, {P::Ended, {1, 1}}, {P::Began, {5, 5}}, {P::Ended, {6, 6}}, {P::None, {6, 6}}}},
      {"down, move and up in one frame",
       {{{Feed::Down, 1, 0, 0}, {Feed::Move, 1, 5, 0}, {Feed::Up, 1, 9, 0}}},
       {{P::Began, {5, 0}}, {P::Ended, {9, 0}}}},
      {"held still, then a move to the same spot",
       {{{Feed::Down, 1, 3, 4}}, {}, {{Feed::Move, 1, 3, 4}}, {{Feed::Move, 1, 3, 5}}},
       {{P::Began, {3, 4}}, {P::Stationary, {3, 4}}, {P::Stationary, {3, 4}}, {P::Moved, {3, 5}}}},
      {"cancelled by the system",
       {{{Feed::Down, 1, 3, 4}}, {{Feed::Cancel, 1}}, {}},
       {{P::Began, {3, 4}}, {P::Canceled, {3, 4}}, {P::None, {3, 4}}}},
      {"events of unknown fingers are ignored", {{{Feed::Move, 7, 1, 1}, {Feed::Up, 7, 1, 1}, {Feed::Cancel, 7}}}, {{P::None, {0, 0}}}},
  };
  for (const PhaseCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld t;
    auto& screen = TouchScreen::of(t.world);
    // Driven by the expected frames, not by the feeds; the guard below leaves the later frames
    // without input.
    for (size_t i = 0; i < c.primary.size(); ++i) {
      if (i < c.frames.size()) apply(screen, c.frames[i]);
      t.frame();
      SCOPED_TRACE("frame " + std::to_string(i + 1));
      EXPECT_STREQ(touchPhaseName(screen.primaryTouch().phase), touchPhaseName(c.primary[i].phase));
      EXPECT_EQ(screen.primaryTouch().position, c.primary[i].position);
      // The press flag must be true in exactly the frames where the primary touch is Began.
      EXPECT_EQ(screen.pressBeganThisFrame(), c.primary[i].phase == P::Began);
    }
  }
}

TEST(TouchScreen, OnlyTheFirstFingerDownIsPrimaryUntilItLifts) {
  TestWorld t;
  auto& screen = TouchScreen::of(t.world);
  screen.fingerDown(1, 10, 10);
  t.frame();
  screen.fingerDown(2, 50, 50);
  t.frame();
  EXPECT_EQ(screen.primaryTouch().touchId, 1);
  EXPECT_EQ(screen.primaryTouch().phase, TouchPhase::Stationary);
  // An ASSERT, because touch(1) below needs a second entry to exist.
  ASSERT_EQ(screen.touchCount(), 2);
  EXPECT_EQ(screen.touch(1).touchId, 2);
  EXPECT_EQ(screen.touch(1).phase, TouchPhase::Began);
  EXPECT_FALSE(screen.pressBeganThisFrame()) << "a second finger is not a press of the pointer";

  screen.fingerUp(1, 12, 10);
  t.frame();
  EXPECT_EQ(screen.primaryTouch().phase, TouchPhase::Ended);
  EXPECT_EQ(screen.touchCount(), 2) << "the lift is still reported in its frame";

  screen.fingerMove(2, 60, 50);
  t.frame();
  EXPECT_EQ(screen.primaryTouch().phase, TouchPhase::None) << "a finger already down never takes over";
  EXPECT_EQ(screen.touchCount(), 1);
  // Finger 2 went from x = 50 to 60. It is now at index 0 because finger 1, reported for the last
  // time in the frame before, has dropped out of the list.
  EXPECT_EQ(screen.touch(0).delta, Vec2(10, 0));

  // Finger 2 is still held, but there is no primary touch, so the next finger to land becomes it.
  screen.fingerDown(3, 100, 100);
  t.frame();
  EXPECT_EQ(screen.primaryTouch().touchId, 3);
  EXPECT_EQ(screen.primaryTouch().phase, TouchPhase::Began);

  // The primary lifts and a new finger lands before the next frame: the lift shows first, and the
  // new finger's press is not swallowed by it.
  screen.fingerUp(3, 100, 100);
  screen.fingerDown(4, 200, 200);
  t.frame();
  EXPECT_EQ(screen.primaryTouch().touchId, 3);
  EXPECT_EQ(screen.primaryTouch().phase, TouchPhase::Ended);
  // Nothing is fed for this frame: finger 4's press was held back while finger 3's lift was shown.
  t.frame();
  EXPECT_EQ(screen.primaryTouch().touchId, 4);
  EXPECT_EQ(screen.primaryTouch().phase, TouchPhase::Began);
  EXPECT_TRUE(screen.pressBeganThisFrame());
}

TEST(TouchScreen, TheMouseIsThePrimaryFinger) {
  TestWorld t;
  auto& screen = TouchScreen::of(t.world);
  screen.mouseMove(50, 60);
  t.frame();
  EXPECT_EQ(screen.touchCount(), 0) << "hovering is not touching";
  EXPECT_EQ(screen.pointerPosition(), Vec2(50, 60));

  screen.mouseButton(true, 50, 60);
  t.frame();
  EXPECT_EQ(screen.primaryTouch().touchId, TouchScreen::kMouseFinger);
  EXPECT_EQ(screen.primaryTouch().phase, TouchPhase::Began);
  EXPECT_TRUE(screen.pressBeganThisFrame());
  EXPECT_EQ(screen.touchCount(), 1);

  // From (50, 60) the moves add (15, 0) and (5, -2), which makes the (20, -2) expected below.
  screen.mouseMove(65, 60);
  screen.mouseMove(70, 58);
  t.frame();
  EXPECT_EQ(screen.primaryTouch().phase, TouchPhase::Moved);
  EXPECT_EQ(screen.primaryTouch().delta, Vec2(20, -2)) << "the frame's delta sums its moves";
  EXPECT_EQ(screen.pointerPosition(), Vec2(70, 58));

  // The release brings its own position, which becomes the touch's last one without a separate
  // move.
  screen.mouseButton(false, 75, 60);
  t.frame();
  EXPECT_EQ(screen.primaryTouch().phase, TouchPhase::Ended);
  EXPECT_EQ(screen.primaryTouch().position, Vec2(75, 60));

  // With the button up, moves still steer the pointer but start no touch.
  screen.mouseMove(10, 10);
  t.frame();
  EXPECT_EQ(screen.primaryTouch().phase, TouchPhase::None);
  EXPECT_EQ(screen.pointerPosition(), Vec2(10, 10));
}

TEST(TouchScreen, CancelAllCancelsFingersStillInTheQueue) {
  TestWorld t;
  auto& screen = TouchScreen::of(t.world);
  screen.fingerDown(1, 0, 0);
  t.frame();
  // Finger 1 has already been settled by a frame, while the mouse press is still queued, so
  // cancelAll() has to cover both states.
  screen.mouseButton(true, 5, 5);
  screen.cancelAll();  // focus lost with one finger down and the mouse pressed in the same frame
  t.frame();
  EXPECT_EQ(screen.touch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(screen.touch(1).phase, TouchPhase::Began) << "the mouse's press still shows before its cancel";
  t.frame();
  // Finger 1 left the list after its Canceled frame, so index 0 is now the mouse, whose cancel had
  // to wait behind its press.
  ASSERT_EQ(screen.touchCount(), 1);
  EXPECT_EQ(screen.touch(0).phase, TouchPhase::Canceled);
  t.frame();
  EXPECT_EQ(screen.touchCount(), 0);
  screen.mouseButton(true, 5, 5);  // the cancel released the mouse finger too
  t.frame();
  EXPECT_TRUE(screen.pressBeganThisFrame());
}

TEST(TouchScreen, ScreenSizeKeepsTheLastGoodValue) {
  TestWorld t;
  auto& screen = TouchScreen::of(t.world);
  // The size in force before anyone sets one.
  EXPECT_EQ(screen.screenWidth(), 540);
  EXPECT_EQ(screen.screenHeight(), 960);
  screen.setScreenSize(1080, 1920);
  // A zero size is dropped as a whole, so the 1080 by 1920 set just before stays in force.
  screen.setScreenSize(0, 0);  // minimised
  EXPECT_EQ(screen.screenWidth(), 1080);
  EXPECT_EQ(screen.screenHeight(), 1920);
}
