#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "game/player/fail_detector.h"
#include "game/player/pickups.h"
#include "player_fixture.h"

using namespace engine;
using game::FailDetector;
using game::MusclePickup;
using game::TriggerChannelSO;

namespace {

// Moves the mover straight down (or up) at a scripted vertical speed, one entry per physics step,
// then at `vy`. It sits before the detector, so the detector reads this step's speed.
struct Faller : Component {
  float vy = 0;
  std::vector<float> script;
  void physicsStep() override {
    float speed = vy;
    if (!script.empty()) {
      speed = script.front();
      script.erase(script.begin());
    }
    object().getComponent<CharacterMover>()->move(Vec3(0, speed * world().clock().physicsStepLength(), 0));
  }
};

// Writes down every change its variable reports.
struct ChangeLog {
  std::vector<float> changes;
  void Heard(float change) { changes.push_back(change); }
  float sum() const { return std::accumulate(changes.begin(), changes.end(), 0.0f); }
};

const char* const kPlayer = R"({"name": "Player", "components": [
  {"type": "CharacterMover"}, {"type": "TestFaller"},
  {"type": "FailDetector", "_fail": {"asset": "Fail"}, "_started": {"asset": "Start"},
   "_strength": {"asset": "Strength"}, "_controller": {"component": "Player:CharacterMover"}}]})";

class PlayerFate : public player_test::PlayerFixture {
 protected:
  PlayerFate() {
    if (!TypeRegistry::global().find<Faller>()) TypeRegistry::global().component<Faller>("TestFaller");
  }

  Quellan::FloatSO& strength = floatVar("Strength", 20);
  TriggerChannelSO& start = asset<TriggerChannelSO>("Start");
  TriggerChannelSO& fail = asset<TriggerChannelSO>("Fail");
  player_test::RaiseCounter& fails = count(fail);

  SceneObject* player = nullptr;
  FailDetector* detector = nullptr;
  Faller* faller = nullptr;

  void spawnPlayer(bool startRun = true) {
    player = &spawn(kPlayer);
    detector = player->getComponent<FailDetector>();
    faller = player->getComponent<Faller>();
    t.frame();  // first frame: the run has not started
    if (startRun) start.Invoke();
  }
  // Frames of 1/60 s at a vertical speed, for that much real time.
  void hold(float vy, double seconds) {
    if (faller) faller->vy = vy;
    const double until = t.world.clock().realTimeExact() + seconds - 1e-9;
    while (t.world.clock().realTimeExact() < until) t.frame();
  }
  MusclePickup& pickup(float change, const char* variable = "{\"asset\": \"Strength\"}") {
    const std::string json = std::string(R"({"name": "Pickup", "components": [{"type": "MusclePickup", "_muscleChange": )") +
                             std::to_string(change) + R"(, "_muscleAmount": )" + variable + "}]}";
    return *spawn(json).getComponent<MusclePickup>();
  }
};

}  // namespace

// --- Pickups ------------------------------------------------------------------------------------

// Every write of the glide moves the strength the pickup's way: a step of no change would be
// heard as a loss (a stumble, a drain of the force) on a gate that gives strength.
TEST_F(PlayerFate, PickupGlidesTheStrengthOverHalfASecond) {
  for (float change : {10.0f, -10.0f}) {
    SCOPED_TRACE(change);
    strength.Value(20);
    ChangeLog heard;
    strength.OnChange.subscribe(bind<&ChangeLog::Heard>(&heard));
    pickup(change).DoAction();
    bool sawBetween = false;
    for (int i = 0; i < 40; ++i) {
      t.frame();
      const float moved = (strength.Value() - 20) * (change > 0 ? 1 : -1);
      sawBetween |= moved > 0.5f && moved < 9.5f;
    }
    strength.OnChange.unsubscribe(bind<&ChangeLog::Heard>(&heard));
    EXPECT_TRUE(sawBetween) << "the strength glides through intermediate values";
    EXPECT_FLOAT_EQ(strength.Value(), 20 + change);
    EXPECT_GT(heard.changes.size(), 20u);
    for (float c : heard.changes) EXPECT_GT(c * change, 0.0f) << "a step of " << c;
    EXPECT_NEAR(heard.sum(), change, 1e-4);
  }
}

// Each step adds what the glide moved, so overlapping glides and a fight won during one add up
// instead of the last writer erasing the others.
TEST_F(PlayerFate, GlidesAddUpWithOtherChanges) {
  struct Case {
    const char* what;
    std::function<void()> midway;  // 0.25 s into the first glide
    float end;
  };
  const Case cases[] = {
      {"a second pickup", [this] { pickup(10).DoAction(); }, 40},
      {"a fight won", [this] { strength.Value(strength.Value() + 15); }, 45},
      {"a fight lost", [this] { strength.Value(strength.Value() - 5); }, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    strength.Value(20);
    pickup(10).DoAction();
    hold(0, 0.25);
    c.midway();
    hold(0, 1.0);
    EXPECT_NEAR(strength.Value(), c.end, 1e-3);
  }
}

TEST_F(PlayerFate, LosingPickupFailsTheRunWhereTheStrengthFirstReachesZero) {
  spawnPlayer();
  float atFail = 1;
  auto listener = Delegate<void()>::function([&] { atFail = strength.Value(); });
  fail.AddListener(listener);
  pickup(-30).DoAction();
  hold(0, 1.0);
  EXPECT_EQ(fails.count, 1);
  EXPECT_LE(atFail, 0.0f);
  EXPECT_GT(atFail, -2.0f) << "at the first step at or below 0, not at the end";
  EXPECT_NEAR(strength.Value(), -10, 1e-3) << "the glide goes on down";
}

TEST_F(PlayerFate, PickupWithoutAVariableOrWithItsObjectGoneDoesNothing) {
  pickup(10, "null").DoAction();
  t.frames(40);
  EXPECT_EQ(strength.Value(), 20);

  MusclePickup& taken = pickup(10);
  taken.DoAction();
  hold(0, 0.2);
  const float cut = strength.Value();
  destroyNow(taken.object());  // as a scene reload does mid-glide
  hold(0, 1.0);
  EXPECT_EQ(strength.Value(), cut) << "the glide stops with its pickup";
}

TEST_F(PlayerFate, PickupIsTakenByName) {
  MusclePickup& p = pickup(5);
  EXPECT_EQ(p.MuscleChange(), 5);
  const Operation* take = TypeRegistry::global().find("MusclePickup")->op("DoAction");
  ASSERT_NE(take, nullptr);
  take->call(CallTarget{&p.object(), &p, nullptr}, nullptr);
  hold(0, 1.0);
  EXPECT_FLOAT_EQ(strength.Value(), 25);
}

// --- Strength failure ---------------------------------------------------------------------------

TEST_F(PlayerFate, StrengthAtOrBelowZeroFailsOnceAndSilencesTheChannel) {
  struct Case {
    float value;
    bool started;
    bool fails;
  };
  const Case cases[] = {{0.01f, true, false}, {0, true, true}, {-5, true, true}, {0, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + (c.started ? " running" : " waiting"));
    fail.Silent(false);
    fails.count = 0;
    strength.Value(20);
    spawnPlayer(c.started);
    strength.Value(c.value);
    EXPECT_EQ(fails.count, c.fails ? 1 : 0);
    EXPECT_EQ(detector->_failed, c.fails);
    EXPECT_EQ(fail.Silent(), c.fails);
    strength.Value(-1);
    fail.Invoke();
    EXPECT_EQ(fails.count, 1) << "after a failure nothing raises the channel again";
    destroyNow(*player);
  }
}

TEST_F(PlayerFate, FailByNameFailsLikeTheStrengthTest) {
  spawnPlayer();
  const Operation* op = TypeRegistry::global().find("FailDetector")->op("Fail");
  ASSERT_NE(op, nullptr);
  op->call(CallTarget{player, detector, nullptr}, nullptr);
  EXPECT_EQ(fails.count, 1);
  EXPECT_TRUE(detector->_failed);
  EXPECT_TRUE(fail.Silent());
  hold(-5, 1.0);
  EXPECT_FALSE(detector->_startedFall) << "a failed run times no falls";
  EXPECT_EQ(fails.count, 1);
}

// --- Fall failure -------------------------------------------------------------------------------

// The run fails exactly when the character has been falling (faster than 2 units a second down)
// for longer than the grace period, and never otherwise.
TEST_F(PlayerFate, FallingLongerThanTheGracePeriodFails) {
  struct Segment {
    float vy;
    double seconds;
  };
  struct Case {
    const char* what;
    std::vector<Segment> segments;
    int fails;
  };
  const std::vector<Case> cases = {
      {"not quite falling", {{-1.99f, 1.0}}, 0},
      {"just falling, long", {{-2.01f, 0.6}}, 1},
      {"within the grace period", {{-5, 0.45}}, 0},
      {"just past it", {{-5, 0.55}}, 1},
      {"falls and lands", {{-5, 0.4}, {0, 1.0}}, 0},
      {"two short falls", {{-5, 0.4}, {0, 0.1}, {-5, 0.4}, {0, 1.0}}, 0},
      {"a short fall, then a long one", {{-5, 0.4}, {0, 0.1}, {-5, 0.6}}, 1},
      {"falls on and on", {{-5, 2.0}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fails.count = 0;
    spawnPlayer();
    for (const Segment& s : c.segments) hold(s.vy, s.seconds);
    EXPECT_EQ(fails.count, c.fails);
    EXPECT_FALSE(detector->_failed) << "a fall failure only raises the channel";
    EXPECT_FALSE(fail.Silent());
    destroyNow(*player);
  }
}

TEST_F(PlayerFate, FallingBeforeTheStartDoesNothing) {
  spawnPlayer(false);
  hold(-5, 1.0);
  EXPECT_EQ(fails.count, 0);
  EXPECT_FALSE(detector->_startedFall);
  start.Invoke();
  hold(-5, 0.6);
  EXPECT_EQ(fails.count, 1);
}

// Falls that end, or end and begin again, between two passes of the timers: only a fall that
// really lasts longer than the grace period fails.
TEST_F(PlayerFate, FallsThatChangeWithinOneFrame) {
  spawnPlayer();
  hold(0, 0.1);
  faller->script = {-5, 0};  // falls and lands in one frame of two physics steps
  t.frame(0.04);
  EXPECT_FALSE(detector->_startedFall);
  hold(0, 1.0);
  EXPECT_EQ(fails.count, 0) << "a fall over before the timers saw it fails nothing";

  hold(-5, 0.3);             // this fall's grace period is under way
  faller->script = {0, -5};  // lands and falls again in one frame
  t.frame(0.04);
  EXPECT_TRUE(detector->_startedFall);
  hold(-5, 0.4);
  EXPECT_EQ(fails.count, 0) << "the new fall is timed from its own start";
  hold(-5, 0.2);
  EXPECT_EQ(fails.count, 1) << "and it fails once it has lasted longer than the grace period";
}

// The fail channel outlives the scene: a grace period under way when the player goes must not
// fail what comes next.
TEST_F(PlayerFate, GracePeriodEndsWithTheDetector) {
  spawnPlayer();
  hold(-5, 0.3);
  player->setActive(false);
  hold(0, 1.0);
  EXPECT_EQ(fails.count, 0) << "switched off mid-fall";

  player->setActive(true);
  hold(-5, 0.3);
  destroyNow(*player);  // the level scene reloads mid-fall
  spawnPlayer();
  hold(0, 1.0);
  EXPECT_EQ(fails.count, 0) << "the next attempt is not failed by the last one's fall";
}

TEST_F(PlayerFate, DetectorLeavesNoListenersBehind) {
  spawnPlayer();
  destroyNow(*player);
  EXPECT_EQ(start.OnTrigger.listenerCount(), 0u);
  EXPECT_TRUE(strength.OnChange.empty());
}
