/*
 * Feeds finger events to a touch screen, advances frames and checks which notifications an input
 * action sends. One description, with a single action bound to the primary touch, serves all the
 * tests. Listener turns started, performed and canceled into short strings, and take() hands over
 * those gathered since the last check. The usual order is to subscribe, enable the map, feed the
 * screen and then run a frame, since touches are reported as frames pass.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TestWorld;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// initialStateCheck decides whether enabling the map during a touch starts the action for that
// touch.
InputActionsDescription gameControls(bool initialStateCheck = true) {
  return {"InputControls",
          {{"GameInputs", {{"TouchInput", InputActionType::Value, initialStateCheck, {{std::string(kPrimaryTouchPath)}}}}}}};
}

// Hears all three notifications of one action, as "started:began@10,20".
struct Listener {
  std::vector<std::string> heard;
  InputAction* action = nullptr;
  void note(const InputActionContext& c) {
    const TouchState& v = c.readValue();
    // The action's phase comes first, then the touch's own phase. Coordinates are cut to whole
    // numbers, so a fraction would not show in the text.
    heard.push_back(std::string(inputActionPhaseName(c.phase)) + ":" + touchPhaseName(v.phase) + "@" + std::to_string(int(v.position.x)) +
                    "," + std::to_string(int(v.position.y)));
  }
  void listen(InputAction& a) {
    action = &a;
    // One method serves all three events because the context carries the phase. The delegates hold
    // this object's address, so it must not move while subscribed.
    a.started.subscribe(bind<&Listener::note>(this));
    a.performed.subscribe(bind<&Listener::note>(this));
    a.canceled.subscribe(bind<&Listener::note>(this));
  }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    // Swapping also empties the list, so each check sees only what is new.
    out.swap(heard);
    return out;
  }
};

struct Step {
  std::function<void(TouchScreen&)> feed;
  std::vector<std::string> heard;  // in the frame after the feed
};

}  // namespace

TEST(InputAction, ValueActionFollowsThePrimaryTouch) {
  auto down = [](FingerId id, float x, float y) { return [=](TouchScreen& s) { s.fingerDown(id, x, y); }; };
  auto move = [](FingerId id, float x, float y) { return [=](TouchScreen& s) { s.fingerMove(id, x, y); }; };
  auto up = [](FingerId id, float x, float y) { return [=](TouchScreen& s) { s.fingerUp(id, x, y); }; };
  auto nothing = [](TouchScreen&) {};
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // A touch that stops moving is reported as stationary once and then stays silent until something
  // changes. That explains the second finger case: the stationary notice at 10,20 is the first
  // finger settling after it began, not a reaction to finger 2.
  const std::vector<Case> cases = {
      {"tap",
       {{down(1, 10, 20), {"started:began@10,20", "performed:began@10,20"}}, {up(1, 10, 20), {"canceled:ended@10,20"}}, {nothing, {}}}},
      {"tap between two frames",
       {{[](TouchScreen& s) {
           // Both events arrive before one frame. The touch still begins in that frame and ends in
           // the next, at the position of the lift, 11.
           s.fingerDown(1, 10, 20);
           s.fingerUp(1, 11, 20);
         },
         {"started:began@10,20", "performed:began@10,20"}},
        {nothing, {"canceled:ended@11,20"}}}},
      {"drag",
       {{down(1, 10, 20), {"started:began@10,20", "performed:began@10,20"}},
        {move(1, 30, 20), {"performed:moved@30,20"}},
        {move(1, 50, 25), {"performed:moved@50,25"}},
        {nothing, {"performed:stationary@50,25"}},
        {nothing, {}},
        {up(1, 55, 25), {"canceled:ended@55,25"}}}},
      {"a second finger changes nothing",
       {{down(1, 10, 20), {"started:began@10,20", "performed:began@10,20"}},
        {down(2, 99, 99), {"performed:stationary@10,20"}},
        {move(2, 80, 80), {}},
        {up(2, 80, 80), {}},
        {up(1, 10, 20), {"canceled:ended@10,20"}}}},
      {"cancelled by the system",
       {{down(1, 10, 20), {"started:began@10,20", "performed:began@10,20"}},
        {[](TouchScreen& s) { s.fingerCancel(1); }, {"canceled:canceled@10,20"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, so no finger or phase carries over from the one before.
    TestWorld t;
    auto& screen = TouchScreen::of(t.world);
    InputActions controls(gameControls());
    Listener l;
    l.listen(controls.map("GameInputs").action("TouchInput"));
    controls.map("GameInputs").enable(screen);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      c.steps[i].feed(screen);
      t.frame();
      EXPECT_THAT(l.take(), ElementsAreArray(c.steps[i].heard));
    }
  }
}

TEST(InputAction, InitialStateCheckStartsAtOnceWhenEnabledMidTouch) {
  for (bool check : {true, false}) {
    SCOPED_TRACE(check ? "with the check" : "without the check");
    TestWorld t;
    auto& screen = TouchScreen::of(t.world);
    // The touch begins and moves before any action exists, so the action can only learn of it from
    // the screen's current state.
    screen.fingerDown(1, 10, 20);
    t.frame();
    screen.fingerMove(1, 15, 20);
    t.frame();

    InputActions controls(gameControls(check));
    InputActionMap& map = controls.map("GameInputs");
    Listener l;
    l.listen(map.action("TouchInput"));
    map.enable();  // the current world's screen
    EXPECT_EQ(map.device(), &screen);
    if (check) {
      EXPECT_THAT(l.take(), ElementsAre("started:moved@15,20", "performed:moved@15,20")) << "inside enable, not a frame later";
      EXPECT_TRUE(map.action("TouchInput").inProgress());
    } else {
      EXPECT_THAT(l.take(), IsEmpty());
    }

    screen.fingerMove(1, 25, 20);
    t.frame();
    screen.fingerUp(1, 25, 20);
    t.frame();
    if (check) EXPECT_THAT(l.take(), ElementsAre("performed:moved@25,20", "canceled:ended@25,20"));
    else EXPECT_THAT(l.take(), IsEmpty()) << "a touch from before the map was enabled is not the action's";

    // A touch that begins after enabling is heard the same way with or without the check.
    screen.fingerDown(2, 1, 2);
    t.frame();
    EXPECT_THAT(l.take(), ElementsAre("started:began@1,2", "performed:began@1,2"));
    map.disable();
    // The touch phase is still began, because no frame has passed since the finger went down.
    EXPECT_THAT(l.take(), ElementsAre("canceled:began@1,2")) << "disabling mid-touch cancels";
    EXPECT_EQ(map.action("TouchInput").phase(), InputActionPhase::Disabled);
    screen.fingerUp(2, 1, 2);
    t.frame();
    EXPECT_THAT(l.take(), IsEmpty());
  }
}

// The inner block destroys the world while the finger is still down and the map enabled. The map
// must end up disabled without a canceled notification, and enabling it later must pick up the new
// world's screen.
TEST(InputAction, AMapOutlivingItsWorldLetsGoOfTheDevice) {
  // The game keeps its controls in a data asset, which outlives the world.
  InputActions controls(gameControls());
  Listener l;
  l.listen(controls.map("GameInputs").action("TouchInput"));
  {
    TestWorld t;
    auto& screen = TouchScreen::of(t.world);
    controls.enable();
    screen.fingerDown(1, 10, 20);
    t.frame();
  }
  EXPECT_FALSE(controls.map("GameInputs").enabled());
  EXPECT_EQ(controls.map("GameInputs").action("TouchInput").phase(), InputActionPhase::Disabled);
  EXPECT_THAT(l.take(), ElementsAre("started:began@10,20", "performed:began@10,20")) << "no notifications from a dying world";

  TestWorld next;
  controls.enable();  // and it can start again in a new one
  TouchScreen::of(next.world).fingerDown(1, 3, 4);
  next.frame();
  EXPECT_THAT(l.take(), ElementsAre("started:began@3,4", "performed:began@3,4"));
}

TEST(InputAction, LookupsAndDescriptionsFailByName) {
  InputActions controls(gameControls());
  // findMap() answers an unknown name with null, while map() and action() throw.
  EXPECT_EQ(controls.findMap("Menu"), nullptr);
  try {
    controls.map("GameInputs").action("Jump");
    FAIL() << "no error";
  } catch (const std::out_of_range& e) {
    EXPECT_THAT(e.what(), HasSubstr("\"GameInputs\" has no action \"Jump\""));
  }
  EXPECT_THROW(controls.map("Menu"), std::out_of_range);

  auto bad = gameControls();
  // Only the path differs from the working description, so the error must come from it; the
  // message has to name map, action and path.
  bad.maps[0].actions[0].bindings[0].path = "<Touchscreen>/secondaryTouch";
  try {
    InputActions broken(bad);
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_THAT(e.what(), HasSubstr("GameInputs/TouchInput"));
    EXPECT_THAT(e.what(), HasSubstr("<Touchscreen>/secondaryTouch"));
  }
  auto twice = gameControls();
  // Two actions of the same name in one map are refused on construction.
  twice.maps[0].actions.push_back(twice.maps[0].actions[0]);
  // The braces matter: with parentheses this statement would declare a variable named twice.
  EXPECT_THROW(InputActions{twice}, std::invalid_argument);
}
