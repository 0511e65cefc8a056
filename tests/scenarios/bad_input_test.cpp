// The program started on damaged files, one at a time, in a scratch copy of the shipped content.
// Damaged player data must give a recovered start with nothing of it lost; damaged content must
// stop the run with a message naming the file and the place in it, and leave the player's data
// alone.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/program.h"

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

const std::string kGoodPrefs = R"({"SaveData": "{\"Level\":3,\"Coin\":12}", "Music": 1})";

// A scene of the test's own beside the shipped ones, played with --scene progress: on its first
// frame it reads the save record, as the game master does, and it places a template of the
// test's own. The asset it names (Save) is the shipped one.
const std::string kProgressScene = R"({"objects": [
  {"name": "Progress", "components": [
    {"type": "EventTriggerer", "_triggerType": "OnFirstFrame", "_trigger": [{"target": {"asset": "Save"}, "call": "Load"}]}]},
  {"template": "progress_marker", "name": "Marker"}
]})";
const std::string kMarkerTemplate = R"({"name": "Marker", "layer": 3, "components": [
  {"type": "EventTriggerer", "_triggerType": "OnCreate", "_trigger": [{"target": {"asset": "Coins"}, "call": "Add", "arg": 0}]}],
 "children": [{"name": "Flag"}]})";

struct Scratch {
  Scratch() {
    static int n = 0;
    dir = fs::temp_directory_path() / ("bd-bad-input-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(BD_SOURCE_DIR) / "content", dir / "content", fs::copy_options::recursive);
    write("content/scenes/progress.json", kProgressScene);
    write("content/templates/progress_marker.json", kMarkerTemplate);
    write("p.json", kGoodPrefs);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& rel, const std::string& text) const {
    fs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel, std::ios::binary) << text;
  }
  std::string read(const std::string& rel) const { return engine::testing::readFile(dir / rel); }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir;
};

// Damage written as JSON edits stays right when the shipped file is reformatted.
std::function<std::string(const std::string&)> edit(std::function<void(json&)> change) {
  return [change](const std::string& text) {
    json doc = json::parse(text);
    change(doc);
    return doc.dump(1);
  };
}
std::string cutInHalf(const std::string& text) { return text.substr(0, text.size() / 2); }

// The last values the trace shows for the progress variables.
std::pair<int, int> levelAndCoins(const fs::path& trace) {
  int level = -1, coins = -1;
  for (const json& line : engine::testing::readTrace(trace)) {
    if (line["kind"] != "var") continue;
    if (line["name"] == "CurrentLevel") level = line["value"];
    if (line["name"] == "Coins") coins = line["value"];
  }
  return {level, coins};
}

std::vector<std::string> logLines(const fs::path& trace, const char* level) {
  std::vector<std::string> texts;
  for (const json& line : engine::testing::readTrace(trace))
    if (line["kind"] == "log" && line["level"] == level) texts.push_back(line["text"]);
  return texts;
}

const char* const kRun = "--headless --frames 10 --scene progress --prefs p.json --trace t.jsonl";

}  // namespace

TEST(BadInput, DamagedPlayerDataGivesARecoveredStartAndKeepsTheDamagedFile) {
  struct Case {
    const char* name;
    std::string prefs;
    bool movedAside;      // the whole file was unreadable; else only the save record in it
    const char* warning;  // a part of the one warning
    int level, coins;     // the start the run made
  };
  const Case cases[] = {
      {"a good record, for comparison", kGoodPrefs, false, nullptr, 3, 12},
      {"preferences truncated", R"({"SaveData": "{\"Level\":3,\"Coin\":12}", "Mus)", true, "truncated", 1, 0},
      {"preferences not JSON", "SaveData=Level 3, Coin 12", true, "not JSON", 1, 0},
      {"preferences not an object", R"(["SaveData", 3])", true, "a JSON array, not an object", 1, 0},
      {"preferences with a number beyond a double", R"({"SaveData": "{\"Level\":3,\"Coin\":12}", "Volume": 1e400})", true,
       "number overflow", 1, 0},
      {"preferences empty", "", true, "empty", 1, 0},
      {"save record truncated", R"({"SaveData": "{\"Level\":3,\"Co", "Music": 1})", false, "the text is not JSON", 1, 0},
      {"save record not an object", R"({"SaveData": "[3, 12]"})", false, "the text is a JSON array, not an object", 1, 0},
      {"save record with a level that is a text", R"({"SaveData": "{\"Level\":\"three\",\"Coin\":12}"})", false,
       "the member \"Level\" is \"three\", not a 32-bit whole number", 1, 0},
      {"save record with a level beyond 32 bits", R"({"SaveData": "{\"Level\":4294967296,\"Coin\":12}"})", false,
       "the member \"Level\" is 4294967296", 1, 0},
      {"save record that is not a text", R"({"SaveData": 3})", false, "it holds the integer 3, not the record's JSON text", 1, 0},
      {"save record that is a JSON object, not its text", R"({"SaveData": {"Level": 3, "Coin": 12}})", false,
       "it holds a JSON object, not the record's JSON text", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    s.write("p.json", c.prefs);
    const auto r = engine::testing::runProgram(kRun, s.dir);
    ASSERT_EQ(r.status, 0) << r.output;

    EXPECT_EQ(levelAndCoins(s.dir / "t.jsonl"), std::make_pair(c.level, c.coins));
    EXPECT_TRUE(logLines(s.dir / "t.jsonl", "error").empty()) << r.output;
    const std::vector<std::string> warnings = logLines(s.dir / "t.jsonl", "warning");
    if (!c.warning) {
      EXPECT_TRUE(warnings.empty()) << r.output;
      EXPECT_EQ(s.read("p.json"), c.prefs);
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << r.output;
    EXPECT_THAT(warnings[0], HasSubstr(c.warning));
    if (c.movedAside) {
      // Nothing was played that needed saving, so no new file took its place.
      const std::vector<std::string> files = s.files();
      ASSERT_EQ(files.size(), 2u) << "the trace and the file moved aside";
      EXPECT_THAT(files[0], StartsWith("p.json.corrupt-"));
      EXPECT_EQ(s.read(files[0]), c.prefs);
      EXPECT_THAT(warnings[0], HasSubstr((s.dir / files[0]).filename().string()));
    } else {
      EXPECT_THAT(warnings[0], HasSubstr("saved progress \"SaveData\" is unreadable"));
      EXPECT_EQ(s.read("p.json"), c.prefs) << "the record is kept as it was until the next save";
      EXPECT_EQ(s.files(), (std::vector<std::string>{"p.json", "t.jsonl"}));
    }
  }
}

TEST(BadInput, DamagedContentStopsTheRunNamingTheFileAndLeavesThePlayerDataAlone) {
  struct Case {
    const char* name;
    std::string file;  // below the scratch folder
    std::function<std::string(const std::string&)> damage;
    std::string expected;  // a part of the message
    bool progressScene = true;
  };
  const std::string scene = "content/scenes/progress.json";
  const std::string tmpl = "content/templates/progress_marker.json";
  const std::string asset = "content/assets/variables/Save.json";
  auto sceneComponent = [](json& d) -> json& { return d["objects"][0]["components"][0]; };
  const Case cases[] = {
      {"scene: syntax error", scene, cutInHalf, scene + ": /: JSON syntax error at line"},
      {"scene: unknown type", scene, edit([&](json& d) { sceneComponent(d)["type"] = "EventTrigger"; }),
       scene + ": /objects/0/components/0/type: unknown component type \"EventTrigger\""},
      {"scene: unknown field", scene, edit([&](json& d) { sceneComponent(d)["_delay"] = 1; }),
       scene + ": /objects/0/components/0/_delay: unknown field \"_delay\" of EventTriggerer"},
      {"scene: wrong type", scene, edit([&](json& d) { sceneComponent(d)["_triggerType"] = json::array({3}); }),
       scene + ": /objects/0/components/0/_triggerType: expected a whole number, got a list"},
      {"scene: missing reference", scene, edit([&](json& d) { sceneComponent(d)["_trigger"][0]["target"]["asset"] = "Sav"; }),
       scene + ": /objects/0/components/0/_trigger/0/target: no asset named \"Sav\""},
      {"shipped boot scene: syntax error", "content/scenes/boot.json", cutInHalf,
       "content/scenes/boot.json: /: JSON syntax error at line", false},

      {"template: syntax error", tmpl, cutInHalf, tmpl + ": /: JSON syntax error at line"},
      {"template: unknown type", tmpl, edit([](json& d) { d["components"][0]["type"] = "EventTrigger"; }),
       tmpl + ": /components/0/type: unknown component type \"EventTrigger\""},
      {"template: unknown field", tmpl, edit([](json& d) { d["components"][0]["_delay"] = 1; }),
       tmpl + ": /components/0/_delay: unknown field \"_delay\" of EventTriggerer"},
      {"template: wrong type", tmpl, edit([](json& d) { d["layer"] = "high"; }),
       tmpl + ": /layer: expected a whole number, got a string"},
      {"template: missing reference", tmpl, edit([](json& d) { d["components"][0]["_trigger"][0]["target"]["asset"] = "Coinz"; }),
       tmpl + ": /components/0/_trigger/0/target: no asset named \"Coinz\""},

      {"asset: syntax error", asset, cutInHalf, asset + ": /: JSON syntax error at line"},
      {"asset: unknown type", asset, edit([](json& d) { d["type"] = "SaveChannel"; }), asset + ": /type: unknown asset type \"SaveChannel\""},
      {"asset: unknown field", asset, edit([](json& d) { d["_autosave"] = true; }),
       asset + ": /_autosave: unknown field \"_autosave\" of SaveChannelSO"},
      {"asset: wrong type", asset, edit([](json& d) { d["DefaultValues"]["Level"] = "one"; }),
       asset + ": /DefaultValues/Level: expected a whole number, got a string"},
      {"asset: missing reference", asset, edit([](json& d) { d["_level"] = {{"asset", "Nowhere"}}; }),
       asset + ": /_level: no asset named \"Nowhere\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    ASSERT_TRUE(fs::exists(s.dir / c.file)) << c.file;
    const std::string damaged = c.damage(s.read(c.file));
    s.write(c.file, damaged);
    const auto r = engine::testing::runProgram(
        c.progressScene ? kRun : "--headless --frames 10 --prefs p.json --trace t.jsonl", s.dir);
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr(c.expected));
    const std::vector<std::string> errors = logLines(s.dir / "t.jsonl", "error");
    ASSERT_EQ(errors.size(), 1u) << r.output;
    EXPECT_THAT(errors[0], HasSubstr(c.expected));
    // Nothing of the player's or of the content was touched.
    EXPECT_EQ(s.read("p.json"), kGoodPrefs);
    EXPECT_EQ(s.files(), (std::vector<std::string>{"p.json", "t.jsonl"}));
    EXPECT_EQ(s.read(c.file), damaged);
  }
}
