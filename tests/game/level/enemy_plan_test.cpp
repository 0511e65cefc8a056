/*
 * Checks how a whole-number budget is cut into shares, how many enemies count as beatable, what an
 * enemy stores as its strength change, and how the enemy holder lists enemies as they come and go.
 * The budget tests work on the one global random generator: they seed it, call cutBudget, then
 * compare the next draw with a replay from the same seed to prove how many draws were used. The
 * registry tests spawn enemies from templates and check both the holder's list and the events it
 * raises.
 */
#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/platform/random.h"
#include "game/level/enemy_plan.h"
#include "level_fixture.h"

using namespace game;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// A seed whose first two draws from [0, budget), sorted, are the wanted cuts.
uint32_t seedForCuts(int budget, int low, int high) {
  // Tries seeds in order and returns the first that fits, so the result is the same on each run.
  // The search leaves the generator advanced, so the caller must seed it again with the result
  // before the call under test.
  for (uint32_t seed = 1; seed < 1000000; ++seed) {
    engine::random::seed(seed);
    int a = engine::random::range(0, budget);
    int b = engine::random::range(0, budget);
    // The two draws may come in either order; sorting lets 13 then 4 match the cuts 4 and 13 as
    // well.
    if (a > b) std::swap(a, b);
    if (a == low && b == high) return seed;
  }
  // ADD_FAILURE marks the test as failed but does not stop it, so the caller still goes on with
  // seed 0.
  ADD_FAILURE() << "no seed gives the cuts " << low << " and " << high;
  return 0;
}

// The next draw, to tell how many draws a call used.
int nextDraw(uint32_t seed, int skip) {
  // Reseeds the global generator, so a caller has to take its own draw before calling this. The
  // skipped draws use other bounds than cutBudget does, which works as long as a draw advances the
  // generator equally whatever its bounds.
  engine::random::seed(seed);
  for (int i = 0; i < skip; ++i) engine::random::range(0, 1000);
  return engine::random::range(0, 1000);
}

TEST(EnemyPlan, TheBudgetIsCutAtTheDrawnPoints) {
  struct Case {
    int low, high;
    std::vector<int> gaps;
  };
  // Shares are the distances between neighbouring cuts, with 0 and the budget as outer ends: cuts
  // 4 and 13 in 20 give 4 - 0, 13 - 4 and 20 - 13.
  const Case cases[] = {
      {4, 13, {4, 9, 7}},
      {0, 0, {0, 0, 20}},    // two zero shares, the last takes everything
      {19, 19, {19, 0, 1}},  // the highest cut still leaves the last share 1
  };
  for (const Case& c : cases) {
    engine::random::seed(seedForCuts(20, c.low, c.high));
    EXPECT_EQ(enemy_plan::cutBudget(20, 3), c.gaps) << c.low << ", " << c.high;
  }
}

TEST(EnemyPlan, SharesAlwaysAddUpAndTheLastIsNeverZero) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    engine::random::seed(seed);
    // Budgets run from 1 to 40 and counts from 2 to 7, so some budgets are smaller than the count.
    // Seed 40 gives budget 1 among 6: all five cuts can only be 0, and the last share gets the 1.
    const int budget = 1 + static_cast<int>(seed % 40);
    const int count = 2 + static_cast<int>(seed % 6);
    const std::vector<int> gaps = enemy_plan::cutBudget(budget, count);
    ASSERT_EQ(static_cast<int>(gaps.size()), count);
    EXPECT_EQ(std::accumulate(gaps.begin(), gaps.end(), 0), budget) << "seed " << seed;
    EXPECT_TRUE(std::all_of(gaps.begin(), gaps.end(), [](int g) { return g >= 0; })) << "seed " << seed;
    EXPECT_GE(gaps.back(), 1) << "seed " << seed;
    // Must be drawn before nextDraw reseeds the generator, or it would no longer show where
    // cutBudget left off.
    const int after = engine::random::range(0, 1000);
    EXPECT_EQ(after, nextDraw(seed, count - 1)) << "seed " << seed << ": one draw per cut";
  }
}

TEST(EnemyPlan, CountsAndBudgetsThatCannotBeCutDrawNothing) {
  struct Case {
    int budget, count;
    std::vector<int> gaps;
  };
  const Case cases[] = {
      {20, 1, {20}},      // one beatable enemy takes the whole budget
      {20, 0, {}},        // nobody to give to
      {0, 3, {0, 0, 0}},  // nothing to share: every share reads as 1 on the enemy
      {-5, 2, {0, 0}},   {-5, 1, {0}},
  };
  for (const Case& c : cases) {
    // Any fixed seed does here: with no draw used, the next value has to be the first one this
    // seed gives.
    engine::random::seed(7);
    EXPECT_EQ(enemy_plan::cutBudget(c.budget, c.count), c.gaps) << c.budget << " among " << c.count;
    const int after = engine::random::range(0, 1000);
    EXPECT_EQ(after, nextDraw(7, 0)) << c.budget << " among " << c.count;
  }
}

TEST(EnemyPlan, TheBeatableCountIsTheShareRoundedUpOrTheAlwaysBeatableCount) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int enemies, give;
    float share;
    int count;
  };
  // Half of 5 is 2.5 and rounds up to 3. The whole products guard against float error: 0.3f is
  // slightly more than 0.3, so 10 times it in double precision would round up to 4 instead of 3. A
  // share that is negative or not a number counts as none, which leaves the always beatable count.
  const Case cases[] = {
      {6, 0, 0.5f, 3},  {5, 3, 0.2f, 3}, {5, 1, 0.5f, 3}, {5, 0, 0.2f, 1}, {10, 0, 0.3f, 3},  // whole products stay as they are
      {4, 0, 0, 0},     {4, 0, -1, 0},   {4, 0, nan, 0},  {4, 2, nan, 2},  {4, 0, 2.5f, 4},   // no more than there are
      {4, 0, 1e30f, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(enemy_plan::beatableCount(c.enemies, c.give, c.share), c.count) << c.enemies << " " << c.give << " " << c.share;
}

TEST(EnemyStrengthChange, NegativeIsKeptAndAnythingElseIsAtLeastOne) {
  struct Case {
    float in, stored;
  };
  // Values from 0 up to 1 are raised to 1 while -0.5 stays, so the floor applies to non-negative
  // input alone. Infinity is stored as the largest finite float.
  const Case cases[] = {{-30, -30},
                        {-0.5f, -0.5f},
                        {0, 1},
                        {0.5f, 1},
                        {1, 1},
                        {7.5f, 7.5f},
                        {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max()}};
  Enemy enemy;
  for (const Case& c : cases) {
    enemy.StrengthChange(c.in);
    EXPECT_EQ(enemy.StrengthChange(), c.stored) << c.in;
  }
  EXPECT_EQ(enemy.Strength(), 0) << "no fight strength before it is set";
}

struct Heard {
  std::vector<std::string> lines;
  void Added(Enemy* e) { lines.push_back("added " + e->object().name()); }
  void Removed(Enemy* e) { lines.push_back("removed " + e->object().name()); }
};

class EnemyRegistry : public leveltest::LevelWorld {
 protected:
  void SetUp() override {
    LevelWorld::SetUp();
    holder = &engine::Assets::global().get<EnemyHolderSO>("Enemies");
    holder->OnEnemyAdded.AddListener(engine::bind<&Heard::Added>(&heard));
    holder->OnEnemyRemoved.AddListener(engine::bind<&Heard::Removed>(&heard));
  }
  void TearDown() override {
    // The listeners point into this fixture, which is destroyed after the test, so they must be
    // taken off the holder first.
    holder->OnEnemyAdded.RemoveListener(engine::bind<&Heard::Added>(&heard));
    holder->OnEnemyRemoved.RemoveListener(engine::bind<&Heard::Removed>(&heard));
  }
  Enemy& spawn(const std::string& name) {
    // The template file has to exist before Template::get looks it up by name.
    files.write("templates/" + name + ".json",
                R"({"name": ")" + name + R"(", "components": [)" + wiredEnemy(name, R"("_strengthChange": 0)") + "]}");
    return *engine::Template::get(name).instantiate(nullptr).getComponent<Enemy>();
  }
  EnemyHolderSO* holder = nullptr;
  Heard heard;
};

TEST_F(EnemyRegistry, EnemiesAreListedWhileActiveInOrderOfActivation) {
  Enemy& a = spawn("A");
  Enemy& b = spawn("B");
  EXPECT_THAT(holder->Enemies(), ElementsAre(&a, &b));
  std::vector<Enemy*> copy = holder->Enemies();
  copy.clear();
  EXPECT_EQ(holder->Enemies().size(), 2u) << "the list handed out is a copy";

  a.object().setActive(false);
  EXPECT_THAT(holder->Enemies(), ElementsAre(&b));
  // Reactivation counts as a new arrival: A goes to the back of the list instead of returning to
  // its old place.
  a.object().setActive(true);
  EXPECT_THAT(holder->Enemies(), ElementsAre(&b, &a));
  engine::destroyNow(b.object());
  EXPECT_THAT(holder->Enemies(), ElementsAre(&a));
  EXPECT_THAT(heard.lines, ElementsAre("added A", "added B", "removed A", "added A", "removed B"));
}

TEST_F(EnemyRegistry, AddingTwiceListsTwiceAndEachRemovalTakesOne) {
  Enemy& a = spawn("A");
  // Spawning has already listed A once; dropping that event leaves just what the explicit calls
  // below raise.
  heard.lines.clear();
  holder->AddEnemy(&a);
  EXPECT_THAT(holder->Enemies(), ElementsAre(&a, &a));
  holder->RemoveEnemy(&a);
  holder->RemoveEnemy(&a);
  holder->RemoveEnemy(&a);  // no longer listed: nothing happens
  EXPECT_THAT(holder->Enemies(), IsEmpty());
  EXPECT_THAT(heard.lines, ElementsAre("added A", "removed A", "removed A"));
}

}  // namespace
