// How a run ends on the shipped content, played by the real program with scripted touches: a fight
// that cannot be won fails the run and Retry builds the same level again without saving, and
// steering off a bridge fails the run once the grace period of the fall is over.
//
// Both start from a save at level 2, the premade level: its track is fixed, so the touches can aim.
// At seed 1 the enemy on the left at z = 36 outclasses the player by far; the bridge runs from
// z = 48 to 76 and is 2.6 wide.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/program.h"

using namespace engine::testing;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const char* const kLevel2Save = R"({"SaveData": "{\"Level\":2,\"Coin\":0}"})";

bool levelSceneShipped() { return fs::exists(fs::path(BD_SOURCE_DIR) / "content/scenes/level.json"); }

// A tap anywhere starts the run; the finger is lifted before steering so the drag is measured
// from where it next comes down.
const char* const kStartTap = R"({"t":0.5,"phase":"began","x":270,"y":300}
{"t":0.6,"phase":"ended","x":270,"y":300}
)";

int raises(const std::vector<json>& trace, const std::string& channel) {
  return static_cast<int>(
      std::count_if(trace.begin(), trace.end(), [&](const json& l) { return l["kind"] == "raise" && l["name"] == channel; }));
}

std::optional<long long> firstRaiseFrame(const std::vector<json>& trace, const std::string& channel) {
  for (const json& l : trace)
    if (l["kind"] == "raise" && l["name"] == channel) return l["frame"].get<long long>();
  return std::nullopt;
}

struct Played {
  ProgramResult result;
  std::vector<json> trace;
};

Played play(const Scratch& s, const std::string& input, int frames, const std::string& extra = "") {
  s.write("in.jsonl", input);
  s.write("p.json", kLevel2Save);
  Played run;
  run.result = runProgram("--headless --seed 1 --frames " + std::to_string(frames) + " --input '" + s.path("in.jsonl") + "' --prefs '" +
                          s.path("p.json") + "' --trace '" + s.path("t.jsonl") + "' " + extra);
  if (fs::exists(s.dir / "t.jsonl")) run.trace = readTrace(s.dir / "t.jsonl");
  return run;
}

// The player's position in a --dump of the scene hierarchy.
std::optional<json> playerPosition(const json& objects) {
  for (const json& o : objects) {
    if (o["name"] == "Player") return o["position"];
    if (auto p = playerPosition(o["children"])) return p;
  }
  return std::nullopt;
}

json playerAt(const std::string& input, long long frame) {
  Scratch s;
  const Played run = play(s, input, static_cast<int>(frame) + 1, "--dump " + std::to_string(frame) + ":'" + s.path("d.json") + "'");
  EXPECT_EQ(run.result.status, 0) << run.result.output;
  const json dump = json::parse(readFile(s.dir / "d.json"));
  for (const json& scene : dump["scenes"])
    if (auto p = playerPosition(scene["objects"])) return *p;
  ADD_FAILURE() << "no Player in the dump of frame " << frame;
  return json::array({0, 0, 0});
}

}  // namespace

// The drag puts the character in the left lane, straight into the enemy it cannot beat; Retry is
// pressed once the fail screen is up. The program stops before the second attempt is started.
TEST(RunOutcomes, ALostFightFailsOnceAndRetryRebuildsTheSameLevelWithoutSaving) {
  if (!levelSceneShipped()) GTEST_SKIP() << "the content has no level scene yet";
  Scratch s;
  const std::string input = std::string(kStartTap) + R"({"t":1.0,"phase":"began","x":270,"y":300}
{"t":1.2,"phase":"moved","x":247,"y":300}
{"t":1.4,"phase":"moved","x":224,"y":300}
{"t":1.6,"phase":"ended","x":224,"y":300}
{"t":7.5,"phase":"began","x":270,"y":200}
{"t":7.6,"phase":"ended","x":270,"y":200}
)";
  const Played run = play(s, input, 540);
  ASSERT_EQ(run.result.status, 0) << run.result.output;
  const std::vector<json>& trace = run.trace;

  EXPECT_EQ(raises(trace, "RunStart"), 1);
  EXPECT_EQ(raises(trace, "Fail"), 1);
  EXPECT_EQ(raises(trace, "RestartLevel"), 1);
  EXPECT_EQ(raises(trace, "NextLevel"), 0);

  // The fight, not a fall, ended the run: the strength went below zero in the frame of the fail.
  const std::optional<long long> failFrame = firstRaiseFrame(trace, "Fail");
  ASSERT_TRUE(failFrame);
  bool strengthLost = false;
  for (const json& l : trace)
    if (l["kind"] == "var" && l["name"] == "PlayerStrength" && l["frame"] == *failFrame && l["value"].get<float>() <= 0)
      strengthLost = true;
  EXPECT_TRUE(strengthLost);

  // After the fail: the restart, the level scene going and coming back, and the track built again.
  const std::vector<json> expected = {{{"kind", "raise"}, {"name", "RestartLevel"}},
                                      {{"kind", "scene"}, {"op", "unloaded"}, {"index", 1}},
                                      {{"kind", "scene"}, {"op", "loaded"}, {"index", 1}},
                                      {{"kind", "raise"}, {"name", "SetLevel"}},
                                      {{"kind", "raise"}, {"name", "LevelGenerated"}}};
  auto at = std::find_if(trace.begin(), trace.end(), [&](const json& l) { return l["kind"] == "raise" && l["name"] == "Fail"; });
  for (const json& want : expected) {
    at = std::find_if(at, trace.end(), [&](const json& l) {
      for (const auto& [key, value] : want.items())
        if (l.value(key, json()) != value) return false;
      return true;
    });
    ASSERT_NE(at, trace.end()) << "missing after the fail, in order: " << want.dump();
  }

  for (const json& l : trace) {
    if (l["kind"] == "var" && l["name"] == "CurrentLevel") {
      EXPECT_EQ(l["value"], 2) << l;
    }
    // Both builds are the premade level 2, whose track is 140 long.
    if (l["kind"] == "var" && l["name"] == "LevelLength") {
      EXPECT_EQ(l["value"], 140) << l;
    }
    if (l["kind"] == "prefs") {
      EXPECT_NE(l.value("key", ""), "SaveData") << l;
    }
  }
  EXPECT_EQ(json::parse(readFile(s.dir / "p.json")), json::parse(kLevel2Save)) << "a failed run saves nothing";
}

// The character runs up the middle, between the two enemies, onto the bridge, and is steered hard
// left at z = 50 or so. The fall is found in dumps of the same run: still on the track two thirds
// of a second before the fail, already sinking 0.4 s before it.
TEST(RunOutcomes, SteeringOffTheBridgeFailsOnceAfterTheGracePeriodOfTheFall) {
  if (!levelSceneShipped()) GTEST_SKIP() << "the content has no level scene yet";
  const std::string input = std::string(kStartTap) + R"({"t":7.0,"phase":"began","x":270,"y":300}
{"t":7.1,"phase":"moved","x":240,"y":300}
{"t":7.2,"phase":"moved","x":210,"y":300}
{"t":7.3,"phase":"ended","x":210,"y":300}
)";
  Scratch s;
  const Played run = play(s, input, 540);
  ASSERT_EQ(run.result.status, 0) << run.result.output;
  EXPECT_EQ(raises(run.trace, "RunStart"), 1);
  ASSERT_EQ(raises(run.trace, "Fail"), 1);
  const long long failFrame = *firstRaiseFrame(run.trace, "Fail");
  // The fall fails the run, not a fight: the strength never reached zero.
  for (const json& l : run.trace) {
    if (l["kind"] == "var" && l["name"] == "PlayerStrength") {
      EXPECT_GT(l["value"].get<float>(), 0) << l;
    }
  }

  const json before = playerAt(input, failFrame - 40);
  EXPECT_GT(before[1].get<float>(), -0.05f) << "on the track 0.67 s before the fail: " << before;
  EXPECT_GT(before[2].get<float>(), 48.0f) << "on the bridge: " << before;
  const json falling = playerAt(input, failFrame - 24);
  EXPECT_LT(falling[1].get<float>(), -0.3f) << "already falling 0.4 s before the fail: " << falling;
  const json failed = playerAt(input, failFrame);
  EXPECT_LT(failed[0].get<float>(), -1.3f) << "off the side of the bridge: " << failed;
  EXPECT_LT(failed[2].get<float>(), 76.0f) << failed;
}
