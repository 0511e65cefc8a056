/*
 * Checks the components that pass a moment on to a wired event: a listener on channels, a trigger
 * tied to a moment in its object's life, and numbered triggers called by name. Scenes are written
 * as JSON text and loaded into a test world, after which the tests invoke channels, toggle objects
 * or run frames and compare the counters. Types must be registered and asset files written before
 * a scene refers to them, which SetUp sees to.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_fixtures.h"
#include "engine/data/content.h"
#include "game/core/channels.h"
#include "game/core/relays.h"
#include "game/core/variables.h"
#include "support/temp_content.h"
#include "support/test_world.h"

using namespace game;
using ::testing::ElementsAre;

namespace {

int g_enemy;
// Gives an address to send through a channel, with an int behind it and not an Enemy: it may be
// passed on but never read through.
Enemy* anEnemy() { return reinterpret_cast<Enemy*>(&g_enemy); }

// Relays are configured the way scenes configure them: from JSON, through the registry. Each
// wired event adds 1 to a counter asset, so a test reads how often it fired.
class Relays : public ::testing::Test {
 protected:
  void SetUp() override {
    coretest::registerTypes();
    for (const char* name : {"Fired", "One", "Two", "Three", "Four", "Five"})
      files.write(std::string("assets/") + name + ".json", R"({"type": "IntSO"})");
    files.write("assets/RunStart.json", R"({"type": "TriggerChannelSO"})");
    files.write("assets/EnemyHit.json", R"({"type": "EnemyChannelSO"})");
    files.write("scenes/build.json", R"({"scenes": ["level"]})");
  }

  // Builds the JSON list of a wired event with one call: add 1 to the named counter asset. The
  // result is spliced in as the value of an event field.
  static std::string bump(const char* counter) {
    return std::string(R"([{"target": {"asset": ")") + counter + R"("}, "call": "Add", "arg": 1}])";
  }
  // Overwrites the same level file on every call, so the text must be on disk before the scene is
  // loaded. Loading is additive: scenes loaded earlier stay until they are unloaded.
  engine::Scene& load(const std::string& objects) {
    files.write("scenes/level.json", "{\"objects\": " + objects + "}");
    world.world.scenes().setSource(engine::content::SceneList::load());
    return world.world.scenes().loadNow(0, engine::LoadMode::Additive);
  }
  int count(const char* counter) { return engine::Assets::global().get<Quellan::IntSO>(counter).Value(); }

  engine::testing::TempContent files;
  engine::testing::TestWorld world;
};

}  // namespace

TEST_F(Relays, ChannelListenerRelaysEitherChannelWhileActive) {
  engine::Scene& s = load(R"([{"name": "Listener", "components": [{"type": "ChannelListener",
      "_listened": {"asset": "RunStart"}, "_listenedEnemy": {"asset": "EnemyHit"}, "OnTrigger": )" +
                          bump("Fired") + "}]}]");
  auto& run = engine::Assets::global().get<TriggerChannelSO>("RunStart");
  auto& hit = engine::Assets::global().get<EnemyChannelSO>("EnemyHit");
  run.Invoke();
  hit.Invoke(anEnemy());
  EXPECT_EQ(count("Fired"), 2);

  engine::SceneObject& listener = *s.find("Listener");
  listener.setActive(false);
  // Counting the subscriptions shows that deactivation really unsubscribes, instead of staying
  // subscribed and ignoring the calls.
  EXPECT_EQ(run.OnTrigger.listenerCount(), 0u);
  EXPECT_EQ(hit.OnTrigger.count(), 0u);
  run.Invoke();
  hit.Invoke(anEnemy());
  EXPECT_EQ(count("Fired"), 2);

  listener.setActive(true);
  run.Invoke();
  EXPECT_EQ(count("Fired"), 3) << "subscribed once again, not twice";
}

TEST_F(Relays, ChannelListenerWithoutChannelsIsInert) {
  engine::Scene& s = load(R"([{"name": "Idle", "components": [{"type": "ChannelListener", "OnTrigger": )" + bump("Fired") + "}]}]");
  s.find("Idle")->setActive(false);
  s.find("Idle")->setActive(true);
  s.find("Idle")->getComponent<ChannelListener>()->Invoke();  // the wired operation still works
  EXPECT_EQ(count("Fired"), 1);
}

TEST_F(Relays, EventTriggererFiresAtItsMomentOnly) {
  struct Case {
    const char* type;  // as written in content: by name or by number
    int atLoad, afterFirstFrame, afterToggle, afterDestroy;
  };
  // The numbers are running totals, not increments. The moment written as 1 fires at each
  // activation: at load and again at the toggle. OnDeactivate fires at the toggle and once more
  // when the unload takes the active object away; the other two fire once.
  const Case cases[] = {
      {R"("OnCreate")", 1, 1, 1, 1},
      {R"(1)", 1, 1, 2, 2},
      {R"("OnDeactivate")", 0, 0, 1, 2},
      {R"("OnFirstFrame")", 0, 1, 1, 1},
  };
  int i = 0;
  for (const Case& c : cases) {
    // One counter asset serves all the cases, so each starts by setting it back to 0.
    engine::Assets::global().get<Quellan::IntSO>("Fired").Value(0);
    const std::string name = "T" + std::to_string(i++);
    engine::Scene& s = load(R"([{"name": ")" + name + R"(", "components": [{"type": "EventTriggerer", "_triggerType": )" + c.type +
                            R"(, "_trigger": )" + bump("Fired") + "}]}]");
    EXPECT_EQ(count("Fired"), c.atLoad) << c.type;
    world.frame();
    EXPECT_EQ(count("Fired"), c.afterFirstFrame) << c.type;
    s.find(name.c_str())->setActive(false);
    s.find(name.c_str())->setActive(true);
    world.frame();
    EXPECT_EQ(count("Fired"), c.afterToggle) << c.type;
    world.world.scenes().unloadNow(s);  // destroys its objects while they are active
    EXPECT_EQ(count("Fired"), c.afterDestroy) << c.type;
  }
}

TEST_F(Relays, EventTriggererDefaultsToCreation) {
  load(R"([{"name": "T", "components": [{"type": "EventTriggerer", "_trigger": )" + bump("Fired") + "}]}]");
  EXPECT_EQ(count("Fired"), 1);
}

TEST_F(Relays, EventTriggererRejectsAnUnknownMoment) {
  try {
    load(R"([{"name": "T", "components": [{"type": "EventTriggerer", "_triggerType": "OnStart"}]}])");
    FAIL() << "loaded";
  } catch (const engine::ContentError& e) {
    // The message has to name the field as well as the bad value, so that a mistake in a large
    // scene file can be found.
    EXPECT_THAT(e.what(), ::testing::HasSubstr("/_triggerType: \"OnStart\" is not one of the names of this enumeration"));
  }
}

TEST_F(Relays, AnimationEventsCallTheNumberedTriggersByName) {
  engine::Scene& s = load(R"([{"name": "Fighter", "components": [{"type": "ExtendedAnimationEvent",
      "_trigger1": )" + bump("One") +
                          R"(, "_trigger2": )" + bump("Two") + R"(, "_trigger3": )" + bump("Three") + R"(, "_trigger4": )" + bump("Four") +
                          R"(, "_trigger5": )" + bump("Five") + "}]}]");
  const char* ops[] = {"InvokeFirst", "InvokeSecond", "InvokeThird", "InvokeFourth", "InvokeFifth"};
  const char* counters[] = {"One", "Two", "Three", "Four", "Five"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(engine::TypeRegistry::global().callOnComponents(*s.find("Fighter"), ops[i]), 1);
    // Reading all five counters after each call catches crossed wires: after InvokeThird, One to
    // Three read 1 while Four and Five still read 0.
    for (int j = 0; j < 5; ++j) EXPECT_EQ(count(counters[j]), j <= i ? 1 : 0) << ops[i] << " then " << counters[j];
  }
}

TEST_F(Relays, EmptyComponentKindsLoad) {
  // Despite the SO in their names these two are components, unlike the channel assets written in
  // SetUp; the load finds them by registered name, the test by type.
  engine::Scene& s = load(R"([{"name": "Body", "components": [{"type": "BodySetChannelSO"}, {"type": "PickupChannelSO"}]}])");
  EXPECT_NE(s.find("Body")->getComponent<BodySetChannelSO>(), nullptr);
  EXPECT_NE(s.find("Body")->getComponent<PickupChannelSO>(), nullptr);
}
