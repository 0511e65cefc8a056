/*
 * Feeds finger events to a simulated touch screen, runs frames and compares what the input reader
 * raises with short text lines. A recorder subscribed to the reader's down, move and up events
 * stores them in order of arrival. The reader tests feed a touch, run a frame, then take the
 * recorded lines, which also empties the list for the next check. The last test skips the reader
 * and checks the control map directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/touch_screen.h"
#include "game/player/input_reader.h"
#include "player_fixture.h"
#include "support/temp_content.h"

using namespace engine;
using game::InputReaderSO;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Writes what the reader reports as "down 10,20", "move ...", "up ...".
struct Recorder {
  std::vector<std::string> events;
  // The three delegates capture this recorder's address, so a copied or moved recorder would still
  // write into the original's list.
  Delegate<void(Vec2)> down = Delegate<void(Vec2)>::function([this](Vec2 p) { note("down", p); });
  Delegate<void(Vec2)> move = Delegate<void(Vec2)>::function([this](Vec2 p) { note("move", p); });
  Delegate<void(Vec2)> up = Delegate<void(Vec2)>::function([this](Vec2 p) { note("up", p); });

  void listen(InputReaderSO& reader) {
    reader.OnTouchDown.subscribe(down);
    reader.OnTouchMove.subscribe(move);
    reader.OnTouchUp.subscribe(up);
  }
  void note(const char* what, Vec2 p) {
    // The casts drop the fraction toward zero, so a position of (10.9, 20.2) is noted as "10,20".
    events.push_back(std::string(what) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
  }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    // Swapping with an empty vector leaves nothing behind, so events already taken can't turn up
    // in a later comparison.
    out.swap(events);
    return out;
  }
};

class TouchInput : public player_test::PlayerFixture {
 protected:
  TouchScreen& screen = TouchScreen::of(t.world);
  InputReaderSO& reader = asset<InputReaderSO>("Inputs");
  Recorder heard;
  void SetUp() override {
    reader.OnEnable();
    heard.listen(reader);
  }
};

}  // namespace

// One drag of the primary finger, frame by frame. The action's start and its first value change
// both carry the began phase, so the down comes twice; a finger held still says nothing.
TEST_F(TouchInput, PrimaryFingerPhasesBecomeEvents) {
  struct Step {
    std::function<void()> feed;
    std::vector<std::string> heard;
  };
  const Step steps[] = {
      {[&] { screen.fingerDown(1, 10, 20); }, {"down 10,20", "down 10,20"}},
      {[&] { screen.fingerMove(1, 40, 25); }, {"move 40,25"}},
      {[] {}, {}},  // stationary
      {[&] { screen.fingerMove(1, 60, 25); }, {"move 60,25"}},
      {[&] { screen.fingerUp(1, 60, 25); }, {"up 60,25"}},
      {[&] { screen.fingerDown(2, 5, 5); }, {"down 5,5", "down 5,5"}},
      {[&] { screen.fingerCancel(2); }, {"up 5,5"}},  // the system took the touch: a lift
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(i++));
    s.feed();
    // One frame per step ties the events to a single change; the stationary step feeds nothing and
    // expects an empty list.
    t.frame();
    EXPECT_EQ(heard.take(), s.heard);
  }
}

TEST_F(TouchInput, OnlyThePrimaryFingerIsHeard) {
  screen.fingerDown(1, 10, 10);
  t.frame();
  // Throws away the first finger's two downs, so the empty check below covers the second finger
  // alone.
  heard.take();
  screen.fingerDown(2, 300, 300);
  t.frame();
  screen.fingerMove(2, 320, 300);
  t.frame();
  screen.fingerUp(2, 320, 300);
  t.frame();
  EXPECT_THAT(heard.take(), IsEmpty());
  // The first finger is still down, and its move must be heard after the second has come and gone.
  screen.fingerMove(1, 12, 10);
  t.frame();
  EXPECT_THAT(heard.take(), ElementsAre("move 12,10"));
}

TEST_F(TouchInput, ActivatingAgainAddsNoSecondHandler) {
  game::InputControls* controls = reader.Controls();
  ASSERT_NE(controls, nullptr);
  reader.OnEnable();
  EXPECT_EQ(reader.Controls(), controls);
  screen.fingerDown(1, 10, 10);
  t.frame();
  // A handler added twice would give four downs here instead of two.
  EXPECT_EQ(heard.take().size(), 2u) << "still one down per notification";
}

// The asset file is all a scene needs: loading the reader activates it.
TEST_F(TouchInput, LoadedReaderListensAtOnce) {
  engine::testing::TempContent files;
  // The file has to exist before the lookup by name below; this test never calls OnEnable on the
  // loaded reader itself.
  files.write("assets/Touches.json", R"({"type": "InputReaderSO"})");
  auto& loaded = Assets::global().get<InputReaderSO>("Touches");
  ASSERT_NE(loaded.Controls(), nullptr);
  EXPECT_TRUE(loaded.Controls()->GameInputs().enabled());
  Recorder other;
  other.listen(loaded);
  screen.fingerDown(1, 7, 8);
  t.frame();
  EXPECT_THAT(other.take(), ElementsAre("down 7,8", "down 7,8"));
}

TEST(InputControls, BuildsTheFixedMap) {
  player_test::AssetScope scope;
  engine::testing::TestWorld t;
  game::InputControls controls;
  auto actions = controls.GameInputs();
  EXPECT_EQ(actions.Get().name(), "GameInputs");
  EXPECT_EQ(actions.TouchInput().name(), "TouchInput");
  EXPECT_TRUE(actions.TouchInput().initialStateCheck());
  EXPECT_THAT(actions.TouchInput().bindings(), ElementsAre(std::string(kPrimaryTouchPath)));
  // Comparing addresses proves the lookup returns the map's own action, not an equal copy.
  EXPECT_EQ(controls.FindAction("TouchInput"), &actions.TouchInput());
  EXPECT_EQ(controls.FindAction("Jump"), nullptr);
  EXPECT_TRUE(controls.Contains(actions.TouchInput()));
  EXPECT_FALSE(actions.enabled());
  actions.Enable();
  EXPECT_TRUE(actions.enabled());
  // Enabled through the map but disabled through the controls: both must act on the same state.
  controls.Disable();
  EXPECT_FALSE(actions.enabled());
}
