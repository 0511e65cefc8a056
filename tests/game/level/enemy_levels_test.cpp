/*
 * Checks how building a level gives each enemy its strength change. Enemies meant to be beaten
 * split a budget that grows with the level, cut at random points, and the others receive a large
 * negative change. Most tests write a premade fight with premadeWith(), seed the random generator,
 * and let plan() build level 2 and read the changes back in track order. As a seed fixes every
 * draw, a test can also repeat the draws itself and predict the result.
 */
#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/platform/random.h"
#include "level_fixture.h"

using namespace game;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// Planned as unbeatable: outclasses the player by 50 to 300, in tens.
bool unbeatable(float change) {
  // The last comparison rejects fractions: -50.5 is cut to -50 and passes the test for tens, but
  // -50 differs from -50.5. The unplanned value of 0.25 already fails the range.
  return change <= -50 && change >= -300 && static_cast<int>(change) % 10 == 0 && static_cast<float>(static_cast<int>(change)) == change;
}

class EnemyLevels : public leveltest::LevelWorld {
 protected:
  void SetUp() override {
    LevelWorld::SetUp();
    var("Level").Value(2);
  }

  // A premade level 2 holding enemies of these kinds, each configured with a change of 0.25 (a
  // value no plan hands out).
  void premadeWith(const std::vector<std::string>& kinds) {
    std::string children;
    for (size_t i = 0; i < kinds.size(); ++i) {
      if (i) children += ",";
      // The number keeps the names apart, since each enemy's wiring finds its parts by the path
      // through this name.
      const std::string enemy = "Enemy " + std::to_string(i);
      children += R"({"name": ")" + enemy + R"(", "components": [)" +
                  wiredEnemy("Fight/" + enemy, R"("EnemyPresetType": ")" + kinds[i] + R"(", "_strengthChange": 0.25)") + "]}";
    }
    // Templates are cached by name, so each call needs a fresh one. Under a repeated name a later
    // case could get the fight of an earlier one.
    const std::string name = "fight" + std::to_string(fights_++);
    files.write("templates/" + name + ".json", R"({"name": "Fight", "children": [)" + children + "]}");
    PremadeLevel level;
    level.Level = 2;
    level.LevelTemplate.ref = &engine::Template::get(name);
    level.ZEnd = 100;
    data().PremadeLevels = {level};
  }

  // The planned changes in track order, after building level 2.
  std::vector<float> plan() {
    engine::SceneObject& creator = build(2);
    std::vector<float> out;
    engine::Transform* fight = creator.transform().find("Fight");
    // The children keep the order of the kinds given to premadeWith(), so entry i of the result
    // belongs to kind i.
    for (engine::Transform* t : fight->children()) out.push_back(t->object().getComponent<Enemy>()->StrengthChange());
    return out;
  }

  EnemyHolderSO& holder() { return engine::Assets::global().get<EnemyHolderSO>("Enemies"); }

 private:
  int fights_ = 0;
};

TEST_F(EnemyLevels, AShareOfTheEnemiesSplitsTheBudgetTheRestOutclassThePlayer) {
  // Six at random, half beatable, budget 10 + 5 × 2 = 20.
  premadeWith({"Random", "Random", "Random", "Random", "Random", "Random"});
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    engine::random::seed(seed);
    const std::vector<float> p = plan();
    std::vector<float> planned;
    // Shares are at least 1 and the other changes are negative, so the sign of a value tells the
    // two groups apart. An enemy left out of the plan would still hold 0.25 and fail as not
    // unbeatable.
    for (float v : p)
      if (v >= 1) planned.push_back(v);
      else EXPECT_TRUE(unbeatable(v)) << "seed " << seed << ": " << v;
    ASSERT_EQ(planned.size(), 3u) << "seed " << seed;
    const float sum = std::accumulate(planned.begin(), planned.end(), 0.0f);
    EXPECT_GE(sum, 20) << "seed " << seed;
    // Two cuts make three shares that add up to 20. A share of 0 counts as 1, and at most two can
    // be 0, as with cuts 0 and 0: 1 + 1 + 20 = 22.
    EXPECT_LE(sum, 22) << "seed " << seed << ": only zero shares, read as 1, add to the budget";
  }
}

TEST_F(EnemyLevels, TheBeatableEnemiesReceiveExactlyTheCutsShares) {
  premadeWith({"Random", "Random", "Random", "Random", "Random", "Random"});
  // The first two draws of the plan are the cuts; find seeds that give 4 and 13, and 0 and 0.
  struct Case {
    int low, high;
    std::vector<float> shares;
  };
  // Cuts at 4 and 13 split 20 into 4, 13 - 4 = 9 and 20 - 13 = 7.
  const Case cases[] = {{4, 13, {4, 9, 7}}, {0, 0, {1, 1, 20}}};
  for (const Case& c : cases) {
    uint32_t seed = 0;
    // Seed 0 stands for "not found", so the search starts at 1.
    for (uint32_t s = 1; s < 1000000 && !seed; ++s) {
      engine::random::seed(s);
      int a = engine::random::range(0, 20), b = engine::random::range(0, 20);
      if (std::min(a, b) == c.low && std::max(a, b) == c.high) seed = s;
    }
    ASSERT_NE(seed, 0u);
    // The search has used up draws, so the generator is set back to replay the same cuts inside
    // the build.
    engine::random::seed(seed);
    std::vector<float> planned;
    for (float v : plan())
      if (v >= 1) planned.push_back(v);
    // Which enemy gets which share is drawn too, so the order is left open.
    EXPECT_THAT(planned, ::testing::UnorderedElementsAreArray(c.shares)) << c.low << ", " << c.high;
  }
}

TEST_F(EnemyLevels, KindsDecideWhoMayBeBeatable) {
  struct Case {
    const char* what;
    std::vector<std::string> kinds;
    float share;
    int randomBeatable;  // how many of the Random ones end beatable
  };
  // The wanted number is the share times the count. In the first case 5 × 0.2 = 1, but three are
  // always beatable, so no Random one joins them. In the second 2.5 becomes 3, one fixed and two
  // Random. In the third all 4 are wanted, but only the two Random ones may be chosen.
  const Case cases[] = {
      {"the always-beatable count wins over a small share", {"GiveStrength", "Random", "GiveStrength", "Random", "GiveStrength"}, 0.2f, 0},
      {"the share fills up from the Random ones", {"Random", "GiveStrength", "Random", "Random", "Random"}, 0.5f, 2},
      {"never-beatable ones stay so even when the share wants everyone", {"RemoveStrength", "Random", "RemoveStrength", "Random"}, 1.0f, 2},
  };
  for (const Case& c : cases) {
    premadeWith(c.kinds);
    fvar("BeatablePercent").Value(c.share);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
      engine::random::seed(seed);
      const std::vector<float> p = plan();
      int randomBeatable = 0;
      float sum = 0;
      for (size_t i = 0; i < p.size(); ++i) {
        const bool planned = p[i] >= 1;
        if (planned) sum += p[i];
        else EXPECT_TRUE(unbeatable(p[i])) << c.what << ": " << p[i];
        if (c.kinds[i] == "GiveStrength") {
          EXPECT_TRUE(planned) << c.what;
        }
        if (c.kinds[i] == "RemoveStrength") {
          EXPECT_FALSE(planned) << c.what;
        }
        if (c.kinds[i] == "Random" && planned) ++randomBeatable;
      }
      EXPECT_EQ(randomBeatable, c.randomBeatable) << c.what << ", seed " << seed;
      // A loose bound: each enemy can add at most 1 to the budget of 20, through a share of 0 that
      // is raised to 1.
      EXPECT_LE(sum, 20 + static_cast<float>(p.size())) << c.what;
    }
  }
}

TEST_F(EnemyLevels, SmallCountsAndBudgetsStillPlanSensibly) {
  struct Case {
    const char* what;
    std::vector<std::string> kinds;
    float share;
    int base, step;
    std::vector<float> expected;  // 0 here: an unbeatable change
  };
  // The budget is base + step × 2, as the level is 2. A lone enemy is not planned at all and keeps
  // 0.25. A single beatable enemy needs no cut and takes all 20. With a budget of 0 or -30 there
  // is nothing to split, and the minimum of 1 applies to each.
  const Case cases[] = {
      {"one enemy keeps what it was configured with", {"GiveStrength"}, 0.5f, 10, 5, {0.25f}},
      {"one beatable enemy takes the whole budget", {"GiveStrength", "RemoveStrength"}, 0, 10, 5, {20, 0}},
      {"nobody beatable: everyone outclasses the player", {"Random", "Random"}, 0, 10, 5, {0, 0}},
      {"no budget: every beatable enemy gets 1", {"GiveStrength", "GiveStrength", "Random"}, 0.9f, 0, 0, {1, 1, 1}},
      {"a budget below nothing: still 1 each", {"GiveStrength", "GiveStrength"}, 0, -30, 0, {1, 1}},
  };
  for (const Case& c : cases) {
    premadeWith(c.kinds);
    fvar("BeatablePercent").Value(c.share);
    var("BaseMaxLevel").Value(c.base);
    var("MaxLevelStep").Value(c.step);
    engine::random::seed(3);
    const std::vector<float> p = plan();
    ASSERT_EQ(p.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < p.size(); ++i) {
      if (c.expected[i] == 0) EXPECT_TRUE(unbeatable(p[i])) << c.what << ": " << p[i];
      else EXPECT_EQ(p[i], c.expected[i]) << c.what << ", enemy " << i;
    }
  }
}

TEST_F(EnemyLevels, RandomDrawsComeInTheirOrder) {
  // Cuts, then picks from the pool, then one unbeatable change per enemy, then the share picks.
  const std::vector<std::string> kinds = {"Random", "GiveStrength", "Random", "RemoveStrength"};
  premadeWith(kinds);
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    engine::random::seed(seed);
    // Half of four enemies are beatable, and two shares need a single cut. A cut at 7 gives 7 and
    // 13.
    const int cut = engine::random::range(0, 20);
    const std::vector<int> gaps = {cut, 20 - cut};
    std::vector<int> pool = {0, 2};
    // Only the enemies at 0 and 2 are Random. The one at 1 is beatable without a draw and the one
    // at 3 never is.
    const int fromPool = pool[static_cast<size_t>(engine::random::range(0, 2))];
    std::vector<float> expected;
    // The upper bound is exclusive, so 5 to 30 become -50 to -300. Beatable enemies draw here as
    // well and are overwritten below; leaving them out would shift all later draws.
    for (size_t i = 0; i < kinds.size(); ++i) expected.push_back(static_cast<float>(engine::random::range(5, 31) * -10));
    std::vector<int> beatable = {1, fromPool};
    for (int gap : gaps) {
      // A draw is made even when one enemy is left, which keeps the count of draws the same as in
      // the plan.
      const size_t k = static_cast<size_t>(engine::random::range(0, static_cast<int>(beatable.size())));
      expected[static_cast<size_t>(beatable[k])] = std::max(1.0f, static_cast<float>(gap));
      beatable.erase(beatable.begin() + static_cast<long>(k));
    }

    // Starts the sequence over, so the build makes the same draws that were just predicted.
    engine::random::seed(seed);
    EXPECT_EQ(plan(), expected) << "seed " << seed;
  }
}

TEST_F(EnemyLevels, PremadeLevelsPlanBeforePublishingTheLengthRandomOnesAfter) {
  // Listens to the published length and notes each enemy's change at that very moment, which shows
  // whether the plan had already run.
  struct Probe {
    EnemyHolderSO* holder;
    std::vector<float> seen;
    void OnLength(float) {
      for (Enemy* e : holder->Enemies()) seen.push_back(e->StrengthChange());
    }
  };
  files.write("templates/b.json", R"({"name": "B", "children": [
    {"name": "E0", "components": [)" + wiredEnemy("B/E0", R"("_strengthChange": 0.25)") +
                                      R"(]},
    {"name": "E1", "components": [)" + wiredEnemy("B/E1", R"("_strengthChange": 0.25)") +
                                      "]}]}");
  premadeWith({"Random", "Random", "Random"});
  engine::Assets::global().get<LevelsDataSO>("LevelData").SetPieces = {&setPiece("PieceB")};
  Probe probe{&holder(), {}};
  fvar("CurrentLength").OnChange.subscribe(engine::bind<&Probe::OnLength>(&probe));

  build(2);  // premade
  EXPECT_THAT(probe.seen, ::testing::Not(::testing::Contains(0.25f))) << "planned before the length";
  // Drops what the premade build left, so the next check sees the random level alone.
  probe.seen.clear();
  build(1);  // random, from B
  EXPECT_THAT(probe.seen, Each(0.25f)) << "the length comes first";
  // Each() also accepts an empty list, so this makes sure that enemies were there when the length
  // came.
  EXPECT_FALSE(probe.seen.empty());
  // The channel holds the probe's address, so it has to be unsubscribed before the probe goes out
  // of scope.
  fvar("CurrentLength").OnChange.unsubscribe(engine::bind<&Probe::OnLength>(&probe));
  // Two B pieces with two enemies each; the three of the premade fight have left the holder.
  EXPECT_EQ(holder().Enemies().size(), 4u) << "only the enemies of the new track";
  for (Enemy* e : holder().Enemies()) EXPECT_NE(e->StrengthChange(), 0.25f) << "planned in the end";
}

}  // namespace
