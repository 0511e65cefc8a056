// The finisher on the shipped level, played by the real program's bot: the right glove's hit
// collider registers the finishing uppercut on the champion as one landed hit, during the
// finisher and before the launch, so the punch force the launch reads carries it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/program.h"

using namespace engine::testing;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

bool levelSceneShipped() { return fs::exists(fs::path(BD_SOURCE_DIR) / "content/scenes/level.json"); }

float tuning(const std::string& name) {
  return json::parse(readFile(fs::path(BD_SOURCE_DIR) / ("content/assets/tuning/" + name + ".json")))["_value"].get<float>();
}

bool isRaise(const json& l, const char* name) { return l["kind"] == "raise" && l["name"] == name; }

}  // namespace

TEST(Finisher, TheUppercutOnTheChampionIsOneLandedHitThatAddsToTheLaunch) {
  if (!levelSceneShipped()) GTEST_SKIP() << "the content has no level scene yet";
  Scratch s;
  const ProgramResult r =
      runProgram("--headless --autoplay --seed 1 --levels 2 --prefs '" + s.path("p.json") + "' --trace '" + s.path("t.jsonl") + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<json> trace = readTrace(s.dir / "t.jsonl");
  const float forceAdd = tuning("ForceAdd");

  struct Level {
    bool secondPhase = false;
    int champHits = 0;
    bool hitBeforeEnd = false;
    bool forceRose = false;
    bool coinEarned = false;
  };
  std::vector<Level> levels;
  for (size_t i = 0; i < trace.size(); ++i) {
    const json& l = trace[i];
    if (isRaise(l, "RunStart")) levels.emplace_back();
    if (levels.empty()) continue;
    Level& level = levels.back();
    if (isRaise(l, "SecondPhase")) level.secondPhase = true;
    if (isRaise(l, "RunEnd")) level.hitBeforeEnd = level.champHits > 0;
    if (isRaise(l, "EnemyHit") && l.value("enemy", "") == "Champion") {
      ++level.champHits;
      EXPECT_TRUE(level.secondPhase) << "frame " << l["frame"] << ": the champion is hit in the finisher only";
      // What the hit sets off follows it in the trace, within its frame.
      for (size_t k = i + 1; k < trace.size() && trace[k]["frame"] == l["frame"]; ++k) {
        const json& after = trace[k];
        if (after["kind"] != "var") continue;
        if (after["name"] == "PunchForce" && std::abs(after["change"].get<float>() - forceAdd) < 1e-3f) level.forceRose = true;
        if (after["name"] == "Coins" && after["change"] == 1) level.coinEarned = true;
      }
    }
  }
  ASSERT_EQ(levels.size(), 2u);
  for (size_t n = 0; n < levels.size(); ++n) {
    SCOPED_TRACE("level " + std::to_string(n + 1));
    EXPECT_EQ(levels[n].champHits, 1) << "registered once, however long the glove stays";
    EXPECT_TRUE(levels[n].hitBeforeEnd) << "before the launch";
    EXPECT_TRUE(levels[n].forceRose) << "the hit adds its force, unclamped and undrained in the finisher";
    EXPECT_TRUE(levels[n].coinEarned) << "a knock-out earns its coin";
  }
}
