/*
 * Raises trigger and enemy channels and checks who is called, in what order, and what is traced.
 * SetUp writes the channels as JSON assets, some with configured calls, and the tests fetch them
 * by name. Listener objects subscribe at run time and append what they hear to the fixture's log,
 * so its contents give the order of calls. A configured call bumps a counter asset that a listener
 * can read, which shows whether it ran before the listener.
 */
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_fixtures.h"
#include "engine/data/asset.h"
#include "game/core/channels.h"
#include "game/core/variables.h"
#include "support/temp_content.h"
#include "support/test_world.h"

using namespace game;
using ::testing::ElementsAre;

namespace {

// Stand-ins for enemies: the channel only passes the pointer on, so any address will do.
int g_enemySlots[3];
// The result must not be dereferenced as an Enemy. Users cast it back to int* and subtract
// g_enemySlots to recover the index, so `i` has to stay within the array.
Enemy* fakeEnemy(int i) { return reinterpret_cast<Enemy*>(&g_enemySlots[i]); }

// Records calls and can unsubscribe another listener from inside its own call. The pointers are
// borrowed and may be null, except `log`. Tests fill the fields by position, so their order
// matters.
struct Listener {
  std::vector<std::string>* log = nullptr;
  std::string name;
  Quellan::IntSO* counter = nullptr;  // read when heard, to see what ran before
  TriggerChannelSO* trigger = nullptr;
  EnemyChannelSO* enemies = nullptr;
  Listener* victim = nullptr;

  void Heard() {
    log->push_back(name + (counter ? "@" + std::to_string(counter->Value()) : ""));
    // Removal works with a freshly bound delegate: it is matched by method and object, not by
    // identity. The entry is logged first, so the log shows this call ahead of the victim's.
    if (victim && trigger) trigger->RemoveListener(engine::bind<&Listener::Heard>(victim));
  }
  // Logs the slot index, so fakeEnemy(2) heard by "x" gives "x:2".
  void HeardEnemy(Enemy* e) {
    log->push_back(name + ":" + std::to_string(static_cast<int>(reinterpret_cast<int*>(e) - g_enemySlots)));
    if (victim && enemies) enemies->RemoveListener(engine::bind<&Listener::HeardEnemy>(victim));
  }
};

class Channels : public ::testing::Test {
 protected:
  void SetUp() override {
    coretest::registerTypes();
    // The configured call bumps a counter, so a listener can tell whether it ran first.
    files.write("assets/Counter.json", R"({"type": "IntSO", "_value": 0})");
    files.write("assets/RunStart.json", R"({"type": "TriggerChannelSO",
        "OnTrigger": [{"target": {"asset": "Counter"}, "call": "Add", "arg": 1}]})");
    files.write("assets/Empty.json", R"({"type": "TriggerChannelSO"})");
    files.write("assets/Unmute.json", R"({"type": "TriggerChannelSO",
        "OnTrigger": [{"target": {"asset": "Fail"}, "call": "Silent", "arg": false}]})");
    files.write("assets/Fail.json", R"({"type": "TriggerChannelSO"})");
    files.write("assets/EnemyHit.json", R"({"type": "EnemyChannelSO"})");
  }
  engine::testing::TempContent files;
  std::vector<std::string> log;
  engine::Assets& assets = engine::Assets::global();
};

}  // namespace

// Silence holds back the configured call as well as the listener, so the counter stays at 0. Once
// the listener is removed, the configured call still runs and takes the counter from 1 to 2 with
// no new log entry.
TEST_F(Channels, SilentChannelCallsNobodyUntilItIsUnsilenced) {
  auto& run = assets.get<TriggerChannelSO>("RunStart");
  auto& counter = assets.get<Quellan::IntSO>("Counter");
  Listener a{&log, "a", &counter};
  run.AddListener(engine::bind<&Listener::Heard>(&a));

  EXPECT_FALSE(run.Silent()) << "false whenever loaded";
  run.Silent(true);
  run.Invoke();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(counter.Value(), 0);

  run.Silent(false);
  run.Invoke();
  EXPECT_THAT(log, ElementsAre("a@1")) << "configured calls run before run-time listeners";
  EXPECT_EQ(counter.Value(), 1);

  run.RemoveListener(engine::bind<&Listener::Heard>(&a));
  run.RemoveListener(engine::bind<&Listener::Heard>(&a));  // not there: nothing happens
  run.Invoke();
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(counter.Value(), 2);
}

// Silent is both getter and setter. The wired call passes false, which selects the setter by name.
TEST_F(Channels, SilentCanBeSwitchedBackByAWiredCall) {
  auto& fail = assets.get<TriggerChannelSO>("Fail");
  fail.Silent(true);
  assets.get<TriggerChannelSO>("Unmute").Invoke();
  EXPECT_FALSE(fail.Silent());
}

TEST_F(Channels, ChannelWithoutCallbacksDoesNothing) {
  coretest::TraceCapture trace;
  assets.get<TriggerChannelSO>("Empty").Invoke();
  assets.get<EnemyChannelSO>("EnemyHit").Invoke(fakeEnemy(0));
  EXPECT_EQ(trace.take().size(), 2u) << "only the raise lines";
}

// The first raise reaches both listeners although the first removes the second on the way; the
// second raise reaches only the first. Its repeated removal then finds nothing and does no harm.
TEST_F(Channels, ListenerRemovedDuringARaiseStillHearsThatRaise) {
  auto& run = assets.get<TriggerChannelSO>("Empty");
  Listener second{&log, "second"};
  Listener first{&log, "first", nullptr, &run, nullptr, &second};
  run.AddListener(engine::bind<&Listener::Heard>(&first));
  run.AddListener(engine::bind<&Listener::Heard>(&second));
  run.Invoke();
  run.Invoke();
  EXPECT_THAT(log, ElementsAre("first", "second", "first"));

  log.clear();
  auto& hit = assets.get<EnemyChannelSO>("EnemyHit");
  Listener y{&log, "y"};
  Listener x{&log, "x", nullptr, nullptr, &hit, &y};
  Listener z{&log, "z"};
  // x removes y during the raise for enemy 2. y still hears that one, and z is not skipped by the
  // change in the list; for enemy 1 only x and z remain.
  hit.AddListener(engine::bind<&Listener::HeardEnemy>(&x));
  hit.AddListener(engine::bind<&Listener::HeardEnemy>(&y));
  hit.OnTrigger.subscribe(engine::bind<&Listener::HeardEnemy>(&z));  // the same as AddListener
  hit.Invoke(fakeEnemy(2));
  hit.Invoke(fakeEnemy(1));
  EXPECT_THAT(log, ElementsAre("x:2", "y:2", "z:2", "x:1", "z:1"));
}

// Six raises leave three lines: the silenced one and those of the two channels without a name are
// not traced.
TEST_F(Channels, RaisesOfNamedChannelsAreTracedWithTheEnemysName) {
  engine::testing::TestWorld world;
  world.frames(3);
  // The hook is static and outlives the test, so it is put back; the next test depends on the
  // default.
  const auto saved = EnemyChannelSO::describeEnemy;
  EnemyChannelSO::describeEnemy = [](const Enemy* e) {
    return "Enemy (" + std::to_string(reinterpret_cast<const int*>(e) - g_enemySlots) + ")";
  };
  coretest::TraceCapture trace;
  auto& run = assets.get<TriggerChannelSO>("Empty");
  run.Invoke();
  run.Silent(true);
  run.Invoke();
  assets.get<EnemyChannelSO>("EnemyHit").Invoke(fakeEnemy(2));
  // A null enemy is traced with an empty name even though a hook is set.
  assets.get<EnemyChannelSO>("EnemyHit").Invoke(nullptr);
  TriggerChannelSO unnamed;
  unnamed.Invoke();
  EnemyChannelSO unnamedEnemy;
  unnamedEnemy.Invoke(fakeEnemy(1));
  EnemyChannelSO::describeEnemy = saved;
  EXPECT_THAT(trace.take(), ElementsAre(R"({"frame":3,"kind":"raise","name":"Empty"})",
                                        R"x({"frame":3,"kind":"raise","name":"EnemyHit","enemy":"Enemy (2)"})x",
                                        R"({"frame":3,"kind":"raise","name":"EnemyHit","enemy":""})"));
}

TEST_F(Channels, EnemyNamesDefaultToEmptyUntilCombatSetsTheHook) {
  coretest::TraceCapture trace;
  assets.get<EnemyChannelSO>("EnemyHit").Invoke(fakeEnemy(0));
  const auto lines = trace.take();
  ASSERT_EQ(lines.size(), 1u);
  // Only the end of the line is compared, since this test sets up no world to fix the frame
  // number.
  EXPECT_THAT(lines[0], ::testing::EndsWith(R"("kind":"raise","name":"EnemyHit","enemy":""})"));
}
