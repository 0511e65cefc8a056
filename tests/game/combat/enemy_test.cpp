/*
 * Follows an enemy from getting its strength, through the fight, to the knock-out. The tests write
 * the player's strength and the pool of missing points, call SetStrength and then Fight, and read
 * the results from the same shared variables, the channels and the captured trace. SetStrength has
 * to come first, because the fight uses the strength stored then. The knock-out is a separate
 * step, started by the hit channel and not by Fight. The last test joins all of this through
 * volumes and a punch animation.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "enemy_fixture.h"
#include "engine/platform/random.h"

using namespace combat_test;
using game::Enemy;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using ::testing::Eq;
using ::testing::IsEmpty;

namespace {

class Enemies : public EnemyFixture {};

// One row of the strength table: `p` goes into the player's strength, `c` into StrengthChange and
// `m` into the pool. A negative `c` is a lead over the player (20 and -50 give 70), a positive one
// the planned strength itself.
struct StrengthCase {
  const char* what;
  float p, c, m;
  int randomTop;  // above 1: a bonus drawn from [1, randomTop) comes on top of `strength`
  float strength;
  float missingAfter;  // with a bonus: before the bonus is taken from it (never below 0)
};

}  // namespace

// The fight strength from the player's strength, the plan and the pool of missing points.
TEST_F(Enemies, StrengthIsSetFromThePlayerThePlanAndTheMissingPoints) {
  // Where the plan is out of reach, the pool gains plan minus player minus one: 25 against 40
  // gives a strength of 24 and 40 - 25 - 1 = 14. Where the player is ahead, the bonus is capped by
  // the smaller of the pool and the lead less one: 25 against 20 with a pool of 10 gives min(10,
  // 4) = 4, so 1 to 3 is drawn. The pool then loses the whole strength and stops at 0.
  const StrengthCase cases[] = {
      {"planned stronger than the player", 20, -50, 3, 0, 70, 3},
      {"the player cannot reach the plan: just beatable, the rest goes to the pool", 25, 40, 0, 0, 24, 14},
      {"an even plan still leaves the player one ahead; the pool may go negative", 40, 40, 0, 0, 39, -1},
      {"never below 1", 1, 40, 0, 0, 1, 38},
      {"stronger than planned, nothing missing", 25, 20, 0, 0, 20, 0},
      {"stronger than planned: a bonus from the pool", 25, 20, 10, 4, 20, 0},
      {"a big pool keeps what the enemy did not take", 100, 20, 1000, 79, 20, 980},
      {"ahead by exactly one: no bonus", 21, 20, 10, 0, 20, 0},
      {"a cap of 1.5 rounds to 2: a bonus of 1", 23, 20, 1.5f, 0, 21, 0},
      {"a cap of 2.5 rounds to the even 2: still 1", 30, 20, 2.5f, 0, 21, 0},
      {"a cap of 3.5 rounds to 4", 30, 20, 3.5f, 4, 20, 0},
      {"a cap rounding to 1 gives exactly 1", 30, 20, 1.2f, 0, 21, 0},
      {"a cap of 0.5 rounds to 0: no bonus", 30, 20, 0.5f, 0, 20, 0},
      {"ahead by less than one point: no bonus", 20.5f, 20, 10, 0, 20, 0},
      {"a negative pool gives no bonus and is emptied", 30, 20, -3, 0, 20, 0},
  };
  Enemy& e = enemy("Grunt");
  Heard heard;
  e.OnStrengthSet.subscribe(engine::bind<&Heard::Raise>(&heard));
  for (const StrengthCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t seed = 1; seed <= (c.randomTop > 1 ? 12u : 1u); ++seed) {
      float bonus = 0;
      if (c.randomTop > 1) {
        // The test makes the draw in advance. Seeding again before SetStrength repeats it, as long
        // as SetStrength's draw is the first after the seeding.
        engine::random::seed(seed);
        bonus = static_cast<float>(engine::random::range(1, c.randomTop));
      }
      engine::random::seed(seed);
      strength.Value(c.p);
      missing.Value(c.m);
      e.StrengthChange(c.c);
      heard.raises = 0;
      e.SetStrength(nullptr);
      EXPECT_EQ(e.Strength(), c.strength + bonus);
      // With the pool of 1000, a bonus of 30 makes a strength of 50 and leaves 980 - 30 = 950.
      EXPECT_EQ(missing.Value(), c.randomTop > 1 ? std::max(0.0f, c.missingAfter - bonus) : c.missingAfter);
      EXPECT_EQ(heard.raises, 1);
      EXPECT_EQ(strength.Value(), c.p) << "setting the strength is no fight";
    }
  }
  // `heard` dies with this test body, so the binding to its address must be gone before then.
  e.OnStrengthSet.unsubscribe(engine::bind<&Heard::Raise>(&heard));
}

// The draw is the only source of the bonus: it covers its whole range and never its top.
TEST_F(Enemies, TheBonusCoversOneToBelowTheRoundedCap) {
  // Plan 20, player 25 and pool 10 give a cap of 4, so the possible bonuses are 1, 2 and 3. The
  // fixed seeds make the outcome the same on every run.
  Enemy& e = enemy("Grunt");
  e.StrengthChange(20);
  std::vector<int> seen(5, 0);
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    engine::random::seed(seed);
    strength.Value(25);
    missing.Value(10);
    e.SetStrength(nullptr);
    const int r = static_cast<int>(e.Strength() - 20);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 3);
    ++seen[static_cast<size_t>(r)];
  }
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
  EXPECT_GT(seen[3], 0);
}

// `after` is the player's strength once the fight is over, `change` what OnChange reports. A win
// adds the enemy's strength, 12 + 5 = 17; a loss takes off the gap, 20 - (70 - 20) = -30, so the
// result may be negative.
struct FightCase {
  const char* what;
  float player, enemy;
  bool wins;
  float after, change;
};

// Strictly stronger wins; even or weaker loses the difference and is punched back.
TEST_F(Enemies, TheFightIsDecidedOnceByTheStrengths) {
  const FightCase cases[] = {
      {"stronger wins and takes the enemy's strength", 12, 5, true, 17, 5},
      {"even strengths lose nothing but still lose", 10, 10, false, 10, 0},
      {"weaker loses the difference", 20, 70, false, -30, -50},
      {"a player ahead by a fraction wins", 10.5f, 10, true, 20.5f, 10},
  };
  int n = 0;
  for (const FightCase& c : cases) {
    SCOPED_TRACE(c.what);
    strength.Value(1000);  // far stronger than planned: the plan is the strength
    missing.Value(0);
    // An enemy fights once, so each row needs a fresh one.
    Enemy& e = enemy("Grunt" + std::to_string(n++), c.enemy);
    e.SetStrength(nullptr);
    ASSERT_EQ(e.Strength(), c.enemy);
    // The row's own player strength comes in after SetStrength. Had it been there before, 10
    // against a plan of 10 would have made an enemy of 9.
    strength.Value(c.player);

    // Samples the player's strength while the punch is being raised: in the first row 12 means
    // before the gain, 17 after it.
    struct PunchProbe {
      Quellan::FloatSO* strength;
      std::vector<float> seen;
      void Heard(Enemy*) { seen.push_back(strength->Value()); }
    } punch{&strength, {}};
    Heard changes;
    playerPunch.AddListener(engine::bind<&PunchProbe::Heard>(&punch));
    strength.OnChange.subscribe(engine::bind<&Heard::Change>(&changes));
    silent.takeRequests();

    e.Fight(nullptr);
    e.Fight(nullptr);  // the enemy fights once

    playerPunch.RemoveListener(engine::bind<&PunchProbe::Heard>(&punch));
    strength.OnChange.unsubscribe(engine::bind<&Heard::Change>(&changes));
    EXPECT_EQ(strength.Value(), c.after);
    // One entry for two calls of Fight shows that the second changed nothing. Even strengths still
    // cause a write, with a change of 0.
    EXPECT_THAT(changes.changes, ElementsAre(c.change));
    if (c.wins) {
      EXPECT_THAT(punch.seen, ElementsAre(c.player)) << "the punch is heard before the strength grows";
      EXPECT_EQ(animator(e).currentStateName(), "Idle");
      EXPECT_TRUE(silent.takeRequests().empty());
    } else {
      EXPECT_THAT(punch.seen, IsEmpty());
      EXPECT_THAT(animator(e).currentStateName(), AnyOf(Eq("JabA"), Eq("JabB"))) << "the enemy punches back";
      EXPECT_EQ(silent.takeRequests().size(), 1u) << "with the hit sound";
    }
  }
}

// After the player's failure nothing of an enemy changes any more, except a knock-out already
// on its way.
TEST_F(Enemies, AfterTheFailureEnemiesNeitherSetStrengthNorFight) {
  Enemy& a = enemy("A", 5);
  Enemy& b = enemy("B", 5);
  // `a` gets its strength before the failure and `b` does not, so the two calls are checked apart.
  // Without the failure `a` would win with 20 against 5.
  a.SetStrength(nullptr);
  fail.Invoke();
  Heard heard;
  b.OnStrengthSet.subscribe(engine::bind<&Heard::Raise>(&heard));
  b.SetStrength(nullptr);
  b.OnStrengthSet.unsubscribe(engine::bind<&Heard::Raise>(&heard));
  EXPECT_EQ(b.Strength(), 0);
  EXPECT_EQ(heard.raises, 0);

  Events events;
  a.Fight(nullptr);
  EXPECT_THAT(events.take(), IsEmpty());
  EXPECT_EQ(strength.Value(), 20);

  enemyHit.Invoke(&a);
  EXPECT_EQ(coins.Value(), 1) << "the knock-out does not ask whether the run is over";
}

// The knock-out: the animation lets go, the ragdoll takes over, one coin, the shared impulse on
// the enemy's body, then the defeat event. A raise for another enemy, or a second one for an enemy
// already down, does nothing.
TEST_F(Enemies, TheLandedHitKnocksOutThatEnemyOnce) {
  Enemy& a = enemy("A");
  Enemy& b = enemy("B");
  coins.Value(7);
  Heard defeated;
  a.OnDefeat.AddListener(engine::bind<&Heard::Raise>(&defeated));
  // Reads the defeat counter from inside a listener. It finds 2, one for `b` and one for `a`, so
  // the configured increment has already run.
  struct Order {
    Quellan::IntSO* defeats;
    std::vector<int> seen;
    void Heard() { seen.push_back(defeats->Value()); }
  } order{&defeats, {}};
  a.OnDefeat.AddListener(engine::bind<&Order::Heard>(&order));
  t.physicsStep();
  ASSERT_TRUE(part(a, "Model/Hips").getComponent<engine::RigidBody>()->isKinematic());

  enemyHit.Invoke(&b);
  EXPECT_EQ(coins.Value(), 8);
  EXPECT_EQ(defeated.raises, 0) << "b's knock-out is not a's";
  EXPECT_TRUE(animator(a).enabled());

  Events events;
  enemyHit.Invoke(&a);
  EXPECT_THAT(events.take(), ElementsAre("raise EnemyHit A", "var Coins 9", "var Defeats 2"));
  EXPECT_EQ(defeated.raises, 1);
  EXPECT_THAT(order.seen, ElementsAre(2)) << "configured calls come before run-time listeners";
  EXPECT_FALSE(animator(a).enabled());
  for (const char* bone : {"Model/Hips", "Model/Hips/Head"}) {
    EXPECT_FALSE(part(a, bone).getComponent<engine::RigidBody>()->isKinematic()) << bone;
    EXPECT_TRUE(part(a, bone).getComponent<engine::Collider>()->enabled()) << bone;
  }
  t.physicsStep();
  const engine::Vec3 v = body(a).velocity();
  EXPECT_NEAR(v.x, 0, 1e-3f);
  EXPECT_NEAR(v.y, 2, 1e-3f) << "the impulse over a mass of 2";
  EXPECT_NEAR(v.z, 3, 1e-3f);

  enemyHit.Invoke(&a);
  enemyHit.Invoke(&b);
  EXPECT_EQ(coins.Value(), 9) << "no coin for an enemy already down";
  EXPECT_EQ(defeated.raises, 1);
  t.physicsStep();
  // A second impulse would double the forward speed to 6.
  EXPECT_NEAR(body(a).velocity().z, 3, 1e-3f) << "and no second throw";
  a.OnDefeat.RemoveListener(engine::bind<&Heard::Raise>(&defeated));
  a.OnDefeat.RemoveListener(engine::bind<&Order::Heard>(&order));
}

// The enemy hears its volume and channels only while active, once each however often it comes
// back, and the registry follows.
TEST_F(Enemies, SubscriptionsFollowActivation) {
  Enemy& e = enemy("Grunt", 5);
  auto& relay = *part(e, "FightVolume").getComponent<game::EventTriggerCollider>();
  auto& holder = asset<game::EnemyHolderSO>("Enemies");
  EXPECT_THAT(holder.Enemies(), ElementsAre(&e));
  EXPECT_EQ(relay.OnEnter.listenerCount(), 1u);
  EXPECT_EQ(enemyHit.OnTrigger.count(), 1u);
  EXPECT_EQ(fail.OnTrigger.listenerCount(), 1u);

  e.object().setActive(false);
  EXPECT_THAT(holder.Enemies(), IsEmpty());
  EXPECT_EQ(relay.OnEnter.listenerCount(), 0u);
  EXPECT_EQ(enemyHit.OnTrigger.count(), 0u);
  EXPECT_EQ(fail.OnTrigger.listenerCount(), 0u);
  // Both channels are raised while the enemy is off: a heard hit would pay a coin, and a heard
  // failure would block the SetStrength further down.
  fail.Invoke();
  enemyHit.Invoke(&e);
  EXPECT_EQ(coins.Value(), 0);

  e.object().setActive(true);
  e.object().setActive(false);
  e.object().setActive(true);
  // Counted directly, because a doubled listener would not show in the strength: the enemy fights
  // once, so the player would end at 25 either way.
  EXPECT_EQ(relay.OnEnter.listenerCount(), 1u);
  e.SetStrength(nullptr);
  EXPECT_EQ(e.Strength(), 5) << "the failure was not heard while away";
  relay.OnEnter.Invoke(nullptr);
  EXPECT_EQ(strength.Value(), 25) << "one fight";
}

// A bare enemy lists its empty references in one message when spawned. After that SetStrength and
// Fight leave both strengths alone, and neither they nor the frames log again.
TEST_F(Enemies, MissingConfigurationIsNamedOnceAndPlaysNothing) {
  engine::SceneObject& o = spawn(R"({"name": "Bare", "components": [{"type": "Enemy", "_strengthChange": 3}]})");
  Enemy& e = *o.getComponent<Enemy>();
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0],
            "\"Bare\": Enemy is missing _enemyHolder, _trigger, _playerStrength, _missingPoints, _coin, _anim, _ragdoll, _rb, "
            "_throw, _playerPunch, _enemyHit, _playerFail");
  e.SetStrength(nullptr);
  e.Fight(nullptr);
  t.frames(2);
  EXPECT_EQ(e.Strength(), 0);
  EXPECT_EQ(strength.Value(), 20);
  EXPECT_EQ(log.errors.size(), 1u);
}

// The road of one fight, as content wires it: the player runs through the strength volume and the
// fight volume, the punch's impact event lands the hit, the enemy flies.
TEST_F(Enemies, ARunThroughTheVolumesEndsWithTheEnemyThrown) {
  auto& anims = asset<engine::AnimatorController>("PlayerAnims");
  anims.addParameter("Punch", engine::ParameterType::Trigger);
  anims.addState(engine::AnimatorState{"Run", clip("run", 1, true), 1, true, true});
  // The hit comes from the event at 0.2 s of the punch, so the coins stay at 0 until the animation
  // gets there.
  anims.addState(engine::AnimatorState{"Punch", clip("punch", 0.4f, false, {{0.2f, "EnemyHit", {}}})});
  engine::AnimatorTransition punch;
  punch.from = std::string(engine::AnimatorTransition::kAnyState);
  punch.to = "Punch";
  punch.conditions = {engine::TransitionCondition::trigger("Punch")};
  anims.addTransition(punch);
  floatVar("PlayerStrength", 12);

  Enemy& e = enemy("Grunt", 5);
  engine::SceneObject& player = spawn(R"({"name": "Player", "layer": 3, "position": [0, 1, 0], "components": [
    {"type": "RigidBody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.3},
    {"type": "Animator", "controller": {"asset": "PlayerAnims"}}, {"type": "ImpulseSource"},
    {"type": "PlayerAnimController", "_animator": {"component": "Player:Animator"}, "_punchAnimTrigger": "Punch",
     "_strength": {"asset": "PlayerStrength"}, "_punchTrigger": {"asset": "PlayerPunch"}, "_enemyHit": {"asset": "EnemyHit"}}]})");
  Events events;
  // Runs until the fight, then stands while the punch plays out.
  for (int i = 0; i < 200 && coins.Value() == 0; ++i) {
    if (strength.Value() == 12) player.transform().translate(engine::Vec3(0, 0, 0.2f));
    t.physicsStep();
  }
  EXPECT_THAT(events.take(), ElementsAre("raise PlayerPunch Grunt", "sound hit", "var PlayerStrength 17", "raise EnemyHit Grunt",
                                         "var Coins 1", "var Defeats 1"));
  EXPECT_EQ(e.Strength(), 5);
  t.physicsStep();
  EXPECT_GT(body(e).velocity().z, 2.9f);
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();
}
