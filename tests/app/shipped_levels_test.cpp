#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program.h"

using namespace engine::testing;
using nlohmann::json;
using ::testing::EndsWith;
namespace fs = std::filesystem;

// The game's own content: every level a player can reach in a long while builds soundly, and the
// bot plays from a first launch through three levels to the save the game should then hold.

namespace {

bool levelSceneShipped() { return fs::exists(fs::path(BD_SOURCE_DIR) / "content/scenes/level.json"); }

}  // namespace

TEST(ShippedLevels, TheFirst200AreSoundWhateverTheSeed) {
  if (!levelSceneShipped()) GTEST_SKIP() << "the content has no level scene yet";
  for (const char* seed : {"1", "7", "42", "2024", "65535"}) {
    const auto r = runProgram(std::string("--check-levels 1-200 --seed ") + seed);
    EXPECT_EQ(r.status, 0) << "seed " << seed << ":\n" << r.output;
    EXPECT_THAT(r.output, EndsWith("checked levels 1 to 200: no problems\n")) << seed;
  }
}

// The coins saved are the knock-outs. A knock-out is the +1 write of the coin variable inside an
// enemy-hit raise: an enemy goes down once, however often it is hit, and hit raises can name the
// same enemy twice (the punch's impact and the glove both land) while names repeat from one set
// piece to the next, so the raises themselves do not count knock-outs. Each +1 write must come
// inside a hit raise, or it is not a knock-out.
TEST(ShippedLevels, TheBotWinsThreeLevelsAndTheSaveHoldsItsKnockOuts) {
  if (!levelSceneShipped()) GTEST_SKIP() << "the content has no level scene yet";
  Scratch s;
  const auto r = runProgram("--headless --autoplay --levels 3 --seconds 1800 --seed 11 --prefs '" + s.path("p.json") + "' --trace '" +
                            s.path("t.jsonl") + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<json> trace = readTrace(s.dir / "t.jsonl");
  int nextLevels = 0, knockOuts = 0;
  const json* lastRaise = nullptr;
  for (const json& line : trace) {
    if (line["kind"] == "raise") {
      lastRaise = &line;
      if (line["name"] == "NextLevel") ++nextLevels;
    }
    if (line["kind"] == "var" && line["name"] == "Coins" && line["change"] == 1) {
      ++knockOuts;
      ASSERT_NE(lastRaise, nullptr);
      EXPECT_EQ((*lastRaise)["name"], "EnemyHit") << line;
      EXPECT_EQ((*lastRaise)["frame"], line["frame"]) << line;
    }
  }
  EXPECT_EQ(nextLevels, 3);
  EXPECT_GT(knockOuts, 0) << "the bot fought the enemies it could beat";
  const json prefs = json::parse(readFile(s.dir / "p.json"));
  EXPECT_EQ(prefs["SaveData"], R"({"Level":4,"Coin":)" + std::to_string(knockOuts) + "}");
}

// The glove runner counts its own wins: the run stops in the frame of the second, with level 3
// and the money already on disk.
TEST(ShippedLevels, TheGloveRunnerStopsAfterItsLevelsWithTheProgressSaved) {
  Scratch s;
  const auto r = runProgram("--headless --loop gloves --autoplay --levels 2 --seconds 600 --seed 3 --prefs '" + s.path("p.json") +
                            "' --trace '" + s.path("t.jsonl") + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<json> trace = readTrace(s.dir / "t.jsonl");
  long long secondWin = -1;
  int wins = 0;
  for (const json& line : trace)
    if (line["kind"] == "prefs" && line["op"] == "set" && line["key"] == "CurrentLevel" && ++wins == 2) secondWin = line["frame"];
  ASSERT_EQ(wins, 2);
  EXPECT_EQ(trace.back()["frame"], secondWin) << "nothing was played after the second win";
  const json prefs = json::parse(readFile(s.dir / "p.json"));
  EXPECT_EQ(prefs["CurrentLevel"], 3);
  EXPECT_GT(prefs["Money"].get<int>(), 0);
}
