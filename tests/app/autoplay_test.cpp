#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_content.h"

using namespace engine::testing;
using apptest::endPiece;
using apptest::gate;
using apptest::piece;
using apptest::setPiece;
using nlohmann::json;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

int raises(const std::vector<json>& trace, const std::string& channel) {
  return static_cast<int>(
      std::count_if(trace.begin(), trace.end(), [&](const json& l) { return l["kind"] == "raise" && l["name"] == channel; }));
}

std::vector<float> strengths(const std::vector<json>& trace) {
  std::vector<float> out;
  for (const json& l : trace)
    if (l["kind"] == "var" && l["name"] == "PlayerStrength") out.push_back(l["value"].get<float>());
  return out;
}

// Three stretches where running straight on loses: a gate of -50 (the player starts with 10)
// across the middle and right with +10 on the left, a hole down the middle, and two enemies side
// by side, one of which the plan makes unbeatable. Any order of the three is a level.
void writeTrickyLevels(const Scratch& s) {
  apptest::writeGame(s);
  s.write("content/templates/gates.json",
          piece("Gates", gate("Gates", "Minus", -50, -1.5f, 4) + ", " + gate("Gates", "Plus", 10, -4, -1.5f)));
  s.write("content/templates/hole.json", R"({"name": "Hole", "children": [
    {"name": "Near", "position": [0, -0.5, 4], "components": [{"type": "BoxCollider", "size": [8, 1, 8]}]},
    {"name": "Left", "position": [-2.5, -0.5, 10], "components": [{"type": "BoxCollider", "size": [3, 1, 20]}]},
    {"name": "Right", "position": [2.5, -0.5, 10], "components": [{"type": "BoxCollider", "size": [3, 1, 20]}]},
    {"name": "Far", "position": [0, -0.5, 19], "components": [{"type": "BoxCollider", "size": [8, 1, 2]}]}]})");
  s.write("content/templates/foes.json", piece("Foes", R"({"template": "enemy", "name": "Enemy A", "position": [-2, 0, 12]},
                           {"template": "enemy", "name": "Enemy B", "position": [2, 0, 12]})"));
  s.write("content/templates/end.json", endPiece());
  s.write("content/assets/GatePiece.json", setPiece("gates", 20, 1, -1));
  s.write("content/assets/HolePiece.json", setPiece("hole", 20, 1, -1));
  s.write("content/assets/FoePiece.json", setPiece("foes", 20, 1, -1));
  s.write("content/assets/Levels.json",
          R"({"type": "LevelsDataSO", "SetPieces": [{"asset": "GatePiece"}, {"asset": "HolePiece"}, {"asset": "FoePiece"}]})");
}

}  // namespace

// The bot starts the run with a tap, steers clear of the losing gate, the hole and the enemy it
// cannot beat, takes the gate that gives, and presses Next; the program stops in the frame of
// that raise, with the new level already saved.
TEST(Autoplay, WinsALevelThroughTheTouchScreenAndStopsRightAfterMovingOn) {
  for (const char* seed : {"1", "2", "3"}) {
    SCOPED_TRACE(seed);
    Scratch s;
    writeTrickyLevels(s);
    const auto r =
        runProgram(std::string("--headless --autoplay --levels 1 --seconds 120 --seed ") + seed + " --prefs p.json --trace t.jsonl", s.dir);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<json> trace = readTrace(s.dir / "t.jsonl");
    EXPECT_EQ(raises(trace, "RunStart"), 1);
    EXPECT_EQ(raises(trace, "Fail"), 0);
    ASSERT_EQ(raises(trace, "NextLevel"), 1);
    long long nextFrame = -1;
    for (const json& l : trace)
      if (l["kind"] == "raise" && l["name"] == "NextLevel") nextFrame = l["frame"];
    EXPECT_EQ(trace.back()["frame"], nextFrame) << "nothing was played after the next-level raise";
    const std::vector<float> strength = strengths(trace);
    ASSERT_FALSE(strength.empty());
    EXPECT_GE(*std::min_element(strength.begin(), strength.end()), 10.0f) << "no strength was lost";
    EXPECT_GE(*std::max_element(strength.begin(), strength.end()), 20.0f) << "the +10 gate was taken";
    EXPECT_THAT(readFile(s.dir / "p.json"), HasSubstr(R"("SaveData":"{\"Level\":2,\"Coin\":0}")"));
  }
}

// A level that cannot be won: the bot fails, reads the fail screen, presses Retry and plays the
// level again, and nothing is saved.
TEST(Autoplay, PressesRetryAfterAFailedRun) {
  Scratch s;
  writeTrickyLevels(s);
  s.write("content/templates/wall.json", piece("Wall", gate("Wall", "Minus", -50, -5, 5)));
  s.write("content/assets/Levels.json", R"({"type": "LevelsDataSO",
    "PremadeLevels": [{"Level": 1, "LevelTemplate": {"template": "wall"}, "ZEnd": 20}], "SetPieces": [{"asset": "GatePiece"}]})");
  const auto r = runProgram("--headless --autoplay --seconds 12 --seed 4 --prefs p.json --trace t.jsonl", s.dir);
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<json> trace = readTrace(s.dir / "t.jsonl");
  EXPECT_GE(raises(trace, "Fail"), 2);
  EXPECT_GE(raises(trace, "RestartLevel"), 1);
  EXPECT_EQ(raises(trace, "RunStart"), raises(trace, "RestartLevel") + 1) << "every attempt was started";
  EXPECT_EQ(raises(trace, "NextLevel"), 0);
  EXPECT_FALSE(fs::exists(s.dir / "p.json")) << "a failed level saves nothing";
}
