#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/program.h"

using namespace engine::testing;
using nlohmann::json;

// The shipped content shows every part of the game in play: the finisher's trophy, thud, clip
// events and fading HUD in the strength runner, and the settings panel of both loops.

namespace {

const json* findNamed(const json& objects, const std::string& name) {
  for (const json& o : objects) {
    if (o["name"] == name) return &o;
    if (o.contains("children"))
      if (const json* f = findNamed(o["children"], name)) return f;
  }
  return nullptr;
}

// "A/B/C": the first object named A anywhere in the dump's scenes, then its child B, then C.
const json& named(const json& dump, const std::string& path) {
  static const json none;
  const std::string first = path.substr(0, path.find('/'));
  for (const json& scene : dump["scenes"]) {
    const json* o = findNamed(scene["objects"], first);
    if (!o) continue;
    for (size_t at = first.size(); o && at < path.size();) {
      const size_t next = std::min(path.find('/', at + 1), path.size());
      const std::string child = path.substr(at + 1, next - at - 1);
      const json* found = nullptr;
      if (o->contains("children"))
        for (const json& c : (*o)["children"])
          if (c["name"] == child) found = &c;
      o = found;
      at = next;
    }
    if (o) return *o;
  }
  ADD_FAILURE() << "no object at " << path << " at frame " << dump["frame"];
  return none;
}

float at(const json& o, int axis) { return o["position"][axis].get<float>(); }

int frameOf(const std::vector<json>& trace, const std::string& raise) {
  for (const json& l : trace)
    if (l["kind"] == "raise" && l["name"] == raise) return l["frame"];
  ADD_FAILURE() << "no raise of " << raise;
  return -1;
}

struct Tap {
  double t;
  int x, y;  // pixels from the bottom-left of the 540x960 window
};

// A scripted input file of quick taps, each held 0.08 s.
std::string taps(std::initializer_list<Tap> list) {
  std::string out;
  for (const Tap& tap : list) {
    const std::string at = R"(, "x": )" + std::to_string(tap.x) + R"(, "y": )" + std::to_string(tap.y) + "}\n";
    out += R"({"t": )" + std::to_string(tap.t) + R"(, "phase": "began")" + at;
    out += R"({"t": )" + std::to_string(tap.t + 0.08) + R"(, "phase": "ended")" + at;
  }
  return out;
}

constexpr const char* kBot = "--headless --autoplay --levels 1 --seed 1 --seconds 120";

json dumpAt(const Scratch& s, int frame) {
  const std::string file = s.path("d" + std::to_string(frame) + ".json");
  const auto r = runProgram(std::string(kBot) + " --prefs '" + s.path("p" + std::to_string(frame) + ".json") + "' --dump " +
                            std::to_string(frame) + ":'" + file + "'");
  EXPECT_EQ(r.status, 0) << r.output;
  return json::parse(readFile(file));
}

}  // namespace

TEST(ShippedFeatures, TheFinisherPlaysItsTrophyThudClipEventsAndHudFade) {
  Scratch s;
  const auto r = runProgram(std::string(kBot) + " --prefs '" + s.path("p.json") + "' --trace '" + s.path("t.jsonl") + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<json> trace = readTrace(s.dir / "t.jsonl");
  const int punch = frameOf(trace, "FinishingPunch"), runEnd = frameOf(trace, "RunEnd"), landed = frameOf(trace, "EndOfGame");
  ASSERT_LT(punch, runEnd);

  // The settings' mirrors are written as the level starts; the clip's second event swishes during
  // the wind-up, its fourth is felt at the impact; the plate the champion comes down on thuds.
  int mirrors = 0, windUps = 0, impactPulses = 0, thuds = 0;
  for (const json& l : trace) {
    if (l["kind"] == "var" && (l["name"] == "SoundOn" || l["name"] == "VibrationOn") && l["value"] == true) ++mirrors;
    if (l["kind"] == "sound" && l["name"] == "whoosh" && l["frame"] > punch && l["frame"] < runEnd) ++windUps;
    if (l["kind"] == "haptic" && l["pulse"] == "medium" && l["frame"] == runEnd) ++impactPulses;
    if (l["kind"] == "sound" && l["name"] == "hit" && l["volume"] == 0.7 && l["frame"] >= landed) ++thuds;
  }
  EXPECT_EQ(mirrors, 2);
  EXPECT_EQ(windUps, 1);
  EXPECT_EQ(impactPulses, 1);
  EXPECT_GE(thuds, 1);

  // Before the punch the trophy stands where it was put, its cup turning: a handle is off its
  // unturned place but at the same distance from the axis.
  const json before = dumpAt(s, punch - 1);
  const json& trophy = named(before, "Trophy");
  const json& handle = named(before, "HandleL");
  const float dx = at(handle, 0) - at(trophy, 0), dz = at(handle, 2) - at(trophy, 2);
  EXPECT_NEAR(at(trophy, 1), 1.0f, 1e-3f);
  EXPECT_NEAR(std::hypot(dx, dz), 0.36f, 1e-3f);
  EXPECT_GT(std::fabs(dz), 0.05f) << "the cup has turned from where it was built";

  // A third of a second into its hop it is high, swollen and tilted: the star on the cup's axis
  // has moved off the upright, and the handles stand further out.
  const json mid = dumpAt(s, punch + 25);
  const json& high = named(mid, "Trophy");
  const json& star = named(mid, "Star");
  const json& handleMid = named(mid, "HandleL");
  EXPECT_GT(at(high, 1), 1.8f);
  EXPECT_GT(std::fabs(at(star, 0) - at(high, 0)), 0.02f);
  EXPECT_GT(std::hypot(at(handleMid, 0) - at(high, 0), at(handleMid, 2) - at(high, 2)), 0.36f * 1.2f);

  // Once the champion flies: back on its stand, and the strength label and the HUD faded out.
  const json after = dumpAt(s, runEnd + 90);
  EXPECT_NEAR(at(named(after, "Trophy"), 1), 1.0f, 1e-3f);
  EXPECT_EQ(named(after, "Player/StrengthLabel")["alpha"], 0.0);
  EXPECT_EQ(named(after, "HUD/Level")["alpha"], 0.0);
  EXPECT_EQ(named(after, "HUD/Progress")["active"], false);
}

// The gear opens the panel without starting the run; the game is paused while it is open; the
// sound switch mutes at once and is stored; the panel eases in along its curve.
TEST(ShippedFeatures, TheStrengthRunnersPanelPausesAndItsSwitchTakesEffect) {
  Scratch s;
  // The gear's centre, the sound switch, the close button.
  s.write("in.jsonl", taps({{1.0, 480, 772}, {2.0, 388, 525}, {3.0, 270, 350}}));
  const auto r = runProgram("--headless --seed 1 --frames 240 --input '" + s.path("in.jsonl") + "' --prefs '" + s.path("p.json") +
                            "' --trace '" + s.path("t.jsonl") + "' --dump 72:'" + s.path("d.json") + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  std::vector<std::string> events;
  for (const json& l : readTrace(s.dir / "t.jsonl")) {
    if (l["kind"] == "audio") events.push_back(std::string("paused=") + (l["paused"] ? "1" : "0") + " muted=" + (l["muted"] ? "1" : "0"));
    if (l["kind"] == "prefs" && l["op"] == "set" && l["key"] == "SoundOn") events.push_back("SoundOn=" + l["value"].dump());
    if (l["kind"] == "raise" && l["name"] == "RunStart") events.push_back("RunStart");
  }
  EXPECT_EQ(events, (std::vector<std::string>{"paused=1 muted=0", "SoundOn=0", "paused=1 muted=1", "paused=0 muted=1"}));
  EXPECT_EQ(json::parse(readFile(s.dir / "p.json"))["SoundOn"], 0);
  // The release at 1.08 s opens it in frame 65; seven frames of a 0.25 s ease that starts steep
  // are past half of the linear fade.
  const double alpha = named(json::parse(readFile(s.dir / "d.json")), "Settings/Panel")["alpha"];
  EXPECT_GT(alpha, 0.7);
  EXPECT_LT(alpha, 1.0);
}

// The glove runner's reset asks first: "no" keeps everything, "yes" erases the progress of both
// loops but keeps the settings, and reloads.
TEST(ShippedFeatures, TheGloveRunnersResetAsksFirstAndKeepsTheSettings) {
  Scratch s;
  s.write("p.json", R"({"CurrentLevel": 4, "Money": 30, "SaveData": "{\"Level\":3,\"Coin\":5}"})");
  // The gear, the vibration switch, reset, no, reset again, yes.
  s.write("in.jsonl", taps({{1.0, 480, 900}, {2.0, 388, 505}, {3.0, 270, 410}, {4.0, 175, 405}, {5.0, 270, 410}, {6.0, 365, 405}}));
  const auto r = runProgram("--headless --loop gloves --seed 1 --frames 480 --input '" + s.path("in.jsonl") + "' --prefs '" +
                            s.path("p.json") + "' --trace '" + s.path("t.jsonl") + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  int erases = 0, eraseFrame = -1, pausedUntil = -1;
  for (const json& l : readTrace(s.dir / "t.jsonl")) {
    if (l["kind"] == "prefs" && l["op"] == "erase_all") ++erases, eraseFrame = l["frame"];
    if (l["kind"] == "audio" && l["paused"] == false && pausedUntil < 0) pausedUntil = l["frame"];
  }
  EXPECT_EQ(erases, 1);
  EXPECT_GE(eraseFrame, 6 * 60) << "not at the first reset, which was answered no";
  EXPECT_EQ(pausedUntil, eraseFrame) << "the panel held the pause until the reset closed it";
  const json prefs = json::parse(readFile(s.dir / "p.json"));
  EXPECT_FALSE(prefs.contains("CurrentLevel"));
  EXPECT_FALSE(prefs.contains("SaveData"));
  EXPECT_EQ(prefs["VibrationOn"], 0);
  EXPECT_EQ(prefs["Money"], 0) << "the reloaded scene starts the money afresh";
}
