// The program started on damaged files, one at a time, in a scratch copy of the shipped content.
// Damaged player data must give a recovered start with nothing of it lost; damaged content must
// stop the run with a message naming the file and the place in it, and leave the player's data
// alone.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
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

// The save record is JSON text held as a string inside the JSON file, so damage can sit on two
// levels: in the file, or in the record while the file still parses. Checks compare this text byte
// for byte.
const std::string kGoodPrefs = R"({"SaveData": "{\"Level\":3,\"Coin\":12}", "Music": 1})";

// A scene of the test's own beside the shipped ones, played with --scene progress: on its first
// frame it reads the save record, as the game master does, and it places a template of the
// test's own. The asset it names (Save) is the shipped one.
const std::string kProgressScene = R"({"objects": [
  {"name": "Progress", "components": [
    {"type": "EventTriggerer", "_triggerType": "OnFirstFrame", "_trigger": [{"target": {"asset": "Save"}, "call": "Load"}]}]},
  {"template": "progress_marker", "name": "Marker"}
]})";
// Adding 0 leaves the coins as they were loaded, while still giving the template a reference to an
// asset that a case can break.
const std::string kMarkerTemplate = R"({"name": "Marker", "layer": 3, "components": [
  {"type": "EventTriggerer", "_triggerType": "OnCreate", "_trigger": [{"target": {"asset": "Coins"}, "call": "Add", "arg": 0}]}],
 "children": [{"name": "Flag"}]})";

struct Scratch {
  Scratch() {
    static int n = 0;
    // The process id keeps test processes running side by side apart, the counter the cases within
    // one process.
    dir = fs::temp_directory_path() / ("bd-bad-input-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    // A folder left by an earlier process with the same id would otherwise mix its files into this
    // one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(BD_SOURCE_DIR) / "content", dir / "content", fs::copy_options::recursive);
    write("content/scenes/progress.json", kProgressScene);
    write("content/templates/progress_marker.json", kMarkerTemplate);
    write("p.json", kGoodPrefs);
  }
  ~Scratch() {
    // The form with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the test program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void write(const std::string& rel, const std::string& text) const {
    fs::create_directories((dir / rel).parent_path());
    // The temporary stream is flushed and closed at the end of the statement, so a program started
    // next reads the whole text. Binary mode keeps the bytes exact for the later comparisons.
    std::ofstream(dir / rel, std::ios::binary) << text;
  }
  std::string read(const std::string& rel) const { return engine::testing::readFile(dir / rel); }
  // Names of the plain files directly in the folder, without content/ or other subfolders. Sorted,
  // because a directory is listed in no fixed order and callers compare whole lists or take the
  // first entry.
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
  // Holds its own copy of `change`, since the returned function is used after edit has returned.
  return [change](const std::string& text) {
    json doc = json::parse(text);
    change(doc);
    return doc.dump(1);
  };
}
// The first half of a JSON object lacks its closing brace, so it can never parse.
std::string cutInHalf(const std::string& text) { return text.substr(0, text.size() / 2); }

// The last values the trace shows for the progress variables.
std::pair<int, int> levelAndCoins(const fs::path& trace) {
  // -1 means that the trace never showed the variable, which keeps it apart from a real count of 0
  // coins.
  int level = -1, coins = -1;
  for (const json& line : engine::testing::readTrace(trace)) {
    // Later lines overwrite earlier ones, so a value shown before the record was loaded does not
    // matter.
    if (line["kind"] != "var") continue;
    if (line["name"] == "CurrentLevel") level = line["value"];
    if (line["name"] == "Coins") coins = line["value"];
  }
  return {level, coins};
}

// `level` is the severity of the log line, such as "error" or "warning", not a level of the game.
std::vector<std::string> logLines(const fs::path& trace, const char* level) {
  std::vector<std::string> texts;
  for (const json& line : engine::testing::readTrace(trace))
    if (line["kind"] == "log" && line["level"] == level) texts.push_back(line["text"]);
  return texts;
}

// The file names are relative to the scratch folder. Ten frames are enough for the load that the
// progress scene makes on its first frame.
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
  // A truncated file and a truncated record differ in where the text stops: the first breaks the
  // outer JSON, the second is a complete outer string whose content stops after "Co. 1e400 is
  // valid JSON but larger than a double holds, and 4294967296 is 2 to the 32nd, which cut to 32
  // bits would pass as 0.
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
    // Damaged player data is no reason to fail: the run must end well and only warn.
    ASSERT_EQ(r.status, 0) << r.output;

    // A start at level 1 with no coins is the recovered one; the good record must give 3 and 12.
    EXPECT_EQ(levelAndCoins(s.dir / "t.jsonl"), std::make_pair(c.level, c.coins));
    EXPECT_TRUE(logLines(s.dir / "t.jsonl", "error").empty()) << r.output;
    const std::vector<std::string> warnings = logLines(s.dir / "t.jsonl", "warning");
    // The good record must load in silence and leave the file as it was, which shows that the
    // warnings below come from the damage.
    if (!c.warning) {
      EXPECT_TRUE(warnings.empty()) << r.output;
      EXPECT_EQ(s.read("p.json"), c.prefs);
      continue;
    }
    // Must hold before warnings[0] is read, and it also rules out the same damage being reported
    // twice.
    ASSERT_EQ(warnings.size(), 1u) << r.output;
    EXPECT_THAT(warnings[0], HasSubstr(c.warning));
    if (c.movedAside) {
      // Nothing was played that needed saving, so no new file took its place.
      const std::vector<std::string> files = s.files();
      // p.json itself is gone. In sorted order the moved file comes before t.jsonl, so files[0] is
      // the one to look at.
      ASSERT_EQ(files.size(), 2u) << "the trace and the file moved aside";
      EXPECT_THAT(files[0], StartsWith("p.json.corrupt-"));
      EXPECT_EQ(s.read(files[0]), c.prefs);
      // The warning must give the new name, or the player could not find the old data.
      EXPECT_THAT(warnings[0], HasSubstr((s.dir / files[0]).filename().string()));
    } else {
      // Here the file parses and only the record in it is bad, so the file stays in place with the
      // other entries in it.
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
    // Takes the file's text and returns the damaged text, so that cutInHalf and the JSON edits
    // both fit.
    std::function<std::string(const std::string&)> damage;
    std::string expected;  // a part of the message
    // False for a case that runs without --scene, so that the program begins with its own opening
    // scene instead of the test's.
    bool progressScene = true;
  };
  const std::string scene = "content/scenes/progress.json";
  const std::string tmpl = "content/templates/progress_marker.json";
  const std::string asset = "content/assets/variables/Save.json";
  // The return type has to be a reference; without it the lambda would return a copy and the edits
  // would be lost.
  auto sceneComponent = [](json& d) -> json& { return d["objects"][0]["components"][0]; };
  // Each expected message is the file, the path of the value inside it, and the complaint, for
  // example /objects/0/components/0/type for the first component of the first object. After a
  // syntax error there is no tree to point into, so the path is just "/".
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
      {"shipped boot scene: syntax error", "content/scenes/boot.json", cutInHalf, "content/scenes/boot.json: /: JSON syntax error at line",
       false},

      {"template: syntax error", tmpl, cutInHalf, tmpl + ": /: JSON syntax error at line"},
      {"template: unknown type", tmpl, edit([](json& d) { d["components"][0]["type"] = "EventTrigger"; }),
       tmpl + ": /components/0/type: unknown component type \"EventTrigger\""},
      {"template: unknown field", tmpl, edit([](json& d) { d["components"][0]["_delay"] = 1; }),
       tmpl + ": /components/0/_delay: unknown field \"_delay\" of EventTriggerer"},
      {"template: wrong type", tmpl, edit([](json& d) { d["layer"] = "high"; }), tmpl + ": /layer: expected a whole number, got a string"},
      {"template: missing reference", tmpl, edit([](json& d) { d["components"][0]["_trigger"][0]["target"]["asset"] = "Coinz"; }),
       tmpl + ": /components/0/_trigger/0/target: no asset named \"Coinz\""},

      {"asset: syntax error", asset, cutInHalf, asset + ": /: JSON syntax error at line"},
      {"asset: unknown type", asset, edit([](json& d) { d["type"] = "SaveChannel"; }),
       asset + ": /type: unknown asset type \"SaveChannel\""},
      {"asset: unknown field", asset, edit([](json& d) { d["_autosave"] = true; }),
       asset + ": /_autosave: unknown field \"_autosave\" of SaveChannelSO"},
      {"asset: wrong type", asset, edit([](json& d) { d["DefaultValues"]["Level"] = "one"; }),
       asset + ": /DefaultValues/Level: expected a whole number, got a string"},
      {"asset: missing reference", asset, edit([](json& d) {
         // nlohmann reads a list of one pair that begins with a string as an object, so this is
         // {"asset": "Nowhere"}.
         d["_level"] = {{"asset", "Nowhere"}};
       }),
       asset + ": /_level: no asset named \"Nowhere\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    // Tells a shipped file that was renamed or moved apart from a message that is wrong.
    ASSERT_TRUE(fs::exists(s.dir / c.file)) << c.file;
    // Kept for the last check, which compares the file after the run with exactly this text.
    const std::string damaged = c.damage(s.read(c.file));
    s.write(c.file, damaged);
    const auto r = engine::testing::runProgram(c.progressScene ? kRun : "--headless --frames 10 --prefs p.json --trace t.jsonl", s.dir);
    // Unlike damaged player data, damaged content must fail the run.
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr(c.expected));
    // The message has to reach the trace as well as the terminal, so the trace must be written
    // even when the start fails.
    const std::vector<std::string> errors = logLines(s.dir / "t.jsonl", "error");
    ASSERT_EQ(errors.size(), 1u) << r.output;
    EXPECT_THAT(errors[0], HasSubstr(c.expected));
    // Nothing of the player's or of the content was touched.
    EXPECT_EQ(s.read("p.json"), kGoodPrefs);
    // The exact list also shows that no preferences file was moved aside.
    EXPECT_EQ(s.files(), (std::vector<std::string>{"p.json", "t.jsonl"}));
    EXPECT_EQ(s.read(c.file), damaged);
  }
}

namespace {

// Used where a message must be said exactly once, which HasSubstr cannot tell. The search goes on
// one character after each hit, so overlapping hits count as well: "aa" is found twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Being root is needed but may not be enough, as in a container without the right to mount; the
// test therefore looks at the result of the mount too.
bool canMount() { return ::geteuid() == 0; }

}  // namespace

// Values that parse but cannot work: the runner would never move or never arrive, a collider would
// have no inside. Each stops the start as a content error, and --check-levels says the same.
TEST(BadInput, ContentValuesThatCannotWorkStopTheStartNamingTheRange) {
  struct Case {
    const char* name;
    std::string file;
    // Edits the parsed document in place, since each of these cases stays valid JSON and only a
    // value is wrong.
    std::function<void(json&)> damage;
    std::string expected;
    bool gloves = false;  // in the glove runner's scene, which --check-levels does not build
  };
  const std::string speed = "content/assets/tuning/RunSpeed.json";
  const std::string levels = "content/assets/level/Levels.json";
  const std::string level = "content/scenes/level.json";
  const std::string brute = "content/templates/enemy_brute.json";
  const std::string speedAt = level + ": /objects/";  // the field that names the asset
  // The indices follow the layout of the shipped files and must move with it: indexing a writable
  // json past its end adds an element instead of failing. The speeds show two separate limits.
  // 1e30 fits a float and is refused by the field that uses the asset, while 1e39 is beyond the
  // float maximum of about 3.4e38 and is refused at /_value in the asset itself.
  const Case cases[] = {
      {"run speed 0", speed, [](json& d) { d["_value"] = 0; },
       "the asset \"RunSpeed\" (" + speed + ") holds 0, out of range for this field: it must be above 0 and up to 100"},
      {"run speed negative", speed, [](json& d) { d["_value"] = -8.5; }, "holds -8.5, out of range for this field"},
      {"run speed 1e30", speed, [](json& d) { d["_value"] = 1e30; }, "holds 1e+30, out of range for this field"},
      {"run speed beyond a float", speed, [](json& d) { d["_value"] = 1e39; },
       speed + ": /_value: 1e+39 is out of range for a float (up to 3.4e38 either way)"},
      {"track end before its start", levels, [](json& d) { d["PremadeLevels"][1]["ZEnd"] = -40; },
       levels + ": /PremadeLevels/1/ZEnd: -40 is out of range: it must be from 0 to 100000"},
      {"box of no height", level, [](json& d) { d["objects"][2]["children"][0]["components"][2]["size"][1] = 0; },
       level + ": /objects/2/children/0/components/2/size: [7.5, 0, 16] is out of range: it must be above 0 and up to 100000"},
      {"capsule of negative radius", brute,
       [](json& d) { d["children"][3]["children"][1]["children"][1]["components"][1]["radius"] = -0.085; },
       ": /children/3/children/1/children/1/components/1/radius: -0.085 is out of range: it must be above 0"},
      {"glove runner standing still", "content/scenes/gloves.json",
       [](json& d) { d["objects"][9]["components"][1]["playerForwardSpeed"] = 0; },
       "content/scenes/gloves.json: /objects/9/components/1/playerForwardSpeed: 0 is out of range: it must be above 0 and up to 100", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    json doc = json::parse(s.read(c.file));
    c.damage(doc);
    s.write(c.file, doc.dump(1));
    const auto r = engine::testing::runProgram(
        std::string("--headless --frames 10 --prefs p.json --trace t.jsonl") + (c.gloves ? " --loop gloves" : ""), s.dir);
    // 3 is the status for bad content, apart from the 1 for output that cannot be written and the
    // 2 for a bad option value.
    EXPECT_EQ(r.status, 3) << r.output;
    // A value used in more than one place must not be reported once for each of them.
    EXPECT_EQ(occurrences(r.output, c.expected), 1u) << "said once\n" << r.output;
    ASSERT_EQ(logLines(s.dir / "t.jsonl", "error").size(), 1u) << r.output;
    EXPECT_EQ(s.read("p.json"), kGoodPrefs);
    if (c.gloves) continue;

    // The check runs on the same damaged folder and must agree with the game on both the status
    // and the wording, so that it can be relied on without playing.
    const auto check = engine::testing::runProgram("--check-levels 1-3", s.dir);
    EXPECT_EQ(check.status, 3) << check.output;
    EXPECT_EQ(occurrences(check.output, c.expected), 1u) << check.output;
  }
}

// The glove runner's level number gets the care the save record gets: what is not a level starts
// at level 1, said once, and the entry is left as it was.
TEST(BadInput, AGloveLevelThatIsNoLevelStartsAtLevelOneAndIsKept) {
  struct Case {
    // Put into the preferences as raw JSON, which is why the text case brings its own quotes.
    const char* stored;
    const char* warning;  // nullptr: a good level
    const char* shown;
  };
  // 99999999999 is a valid JSON integer but above 2147483647, the most that 32 bits with a sign
  // hold. 0 and -3 fit and are refused for lying below the first level.
  const Case cases[] = {
      {"4", nullptr, "LEVEL 4"},
      {"0", "is 0, below the first level", "LEVEL 1"},
      {"-3", "is -3, below the first level", "LEVEL 1"},
      {"\"five\"", "holds text, not an integer in range", "LEVEL 1"},
      {"99999999999", "not an integer in range", "LEVEL 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    Scratch s;
    // The second entry is there to show that the rest of the file survives next to a bad level.
    const std::string prefs = std::string(R"({"CurrentLevel": )") + c.stored + R"(, "Money": 7})";
    s.write("p.json", prefs);
    const auto r = engine::testing::runProgram("--headless --loop gloves --frames 10 --prefs p.json --trace t.jsonl", s.dir);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<std::string> warnings = logLines(s.dir / "t.jsonl", "warning");
    if (c.warning) {
      ASSERT_EQ(warnings.size(), 1u) << r.output;
      EXPECT_THAT(warnings[0], HasSubstr("\"CurrentLevel\""));
      EXPECT_THAT(warnings[0], HasSubstr(c.warning));
    } else {
      EXPECT_TRUE(warnings.empty()) << r.output;
    }
    // A set, because the label may be written several times. A wrong level shown for even one
    // frame would add a second entry and fail the comparison.
    std::set<std::string> levelTexts;
    for (const json& line : engine::testing::readTrace(s.dir / "t.jsonl"))
      if (line["kind"] == "text" && line["text"].get<std::string>().rfind("LEVEL ", 0) == 0) levelTexts.insert(line["text"]);
    EXPECT_EQ(levelTexts, (std::set<std::string>{c.shown}));
    // Compared as parsed JSON, so a different layout of the file would pass but a changed value
    // would not.
    EXPECT_EQ(json::parse(s.read("p.json")), json::parse(prefs)) << "nothing was won, so nothing was rewritten";
  }
}

// Every file asked for appears, or the run says which did not and why, and ends non-zero.
TEST(BadInput, OutputFilesThatCannotBeWrittenAreSaidAndFailTheRun) {
  struct Case {
    const char* name;
    std::string outputs;
    std::string expected;  // "" for a run where everything was written
  };
  // The runs last 30 frames, so frames 10 and 20 are reached while 300 and 500 never come. The
  // missing folder is a different failure: its frame comes, but the file cannot be opened.
  const Case cases[] = {
      {"two dumps", "--dump 10:a.json --dump 20:b.json", ""},
      {"a dump after the last frame", "--dump 10:a.json --dump 500:late.json",
       "--dump 500:late.json: the run stopped at frame 30, before frame 500; nothing was written"},
      {"a dump into no folder", "--dump 10:nowhere/a.json", "--dump 10:nowhere/a.json: cannot write the dump to nowhere/a.json"},
      {"a screenshot after the last frame", "--screenshot 300:late.png",
       "--screenshot 300:late.png: the run stopped at frame 30, before frame 300; nothing was written"},
  };
  // The software GL driver's own blocks read as leaks under the sanitizers (see tests/CMakeLists.txt).
  if (const char* asan = std::getenv("ASAN_OPTIONS"); asan && *asan) setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    const auto r = engine::testing::runProgram("--headless --frames 30 --prefs p.json " + c.outputs, s.dir);
    if (c.expected.empty()) {
      EXPECT_EQ(r.status, 0) << r.output;
      // The frame recorded in each dump shows that it was taken when asked for and not at the end
      // of the run.
      EXPECT_EQ(json::parse(s.read("a.json"))["frame"], 10);
      EXPECT_EQ(json::parse(s.read("b.json"))["frame"], 20);
    } else {
      // The run itself went well, so the status is the only sign a calling script gets that an
      // output is missing.
      EXPECT_EQ(r.status, 1) << r.output;
      EXPECT_EQ(occurrences(r.output, c.expected), 1u) << r.output;
    }
  }
}

// The middle screenshot cannot be written, because p.json is a file and not a folder. The ones
// before and after it must still appear, so one failure may not cancel the rest.
TEST(BadInput, EveryScreenshotAskedForIsWrittenOrSaid) {
  Scratch s;
  // Replaced only where the variable is already set; it then stays changed for the rest of this
  // test process.
  if (const char* asan = std::getenv("ASAN_OPTIONS"); asan && *asan) setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
  const auto r = engine::testing::runProgram(
      "--headless --frames 30 --prefs p.json --screenshot 10:one.png --screenshot 20:p.json/two.png --screenshot 25:three.png", s.dir);
  // A machine that cannot give an offscreen context has no pictures to check, so the test is
  // skipped there and not failed.
  if (r.output.find("offscreen OpenGL context") != std::string::npos) GTEST_SKIP() << r.output;
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_EQ(occurrences(r.output, "--screenshot 20:p.json/two.png: cannot write p.json/two.png"), 1u) << r.output;
  // A PNG file begins with one byte that is not text, followed by the letters PNG; hence the
  // offset of 1.
  for (const char* png : {"one.png", "three.png"}) EXPECT_EQ(s.read(png).substr(1, 3), "PNG") << png;
}

TEST(BadInput, ATraceOnAFullDeviceOrDiskIsSaidAndEndsTheRunWithWholeLines) {
  if (!canMount()) GTEST_SKIP() << "making a device node and a small disk needs root";
  Scratch s;
  const fs::path device = s.dir / "full";
  // On Linux the character device 1, 7 is the one known as /dev/full, where each write fails for
  // lack of space. A node of its own inside the scratch folder lets the program name it by a
  // relative path.
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0600, ::makedev(1, 7)), 0) << "a device that is always full";
  const auto onDevice = engine::testing::runProgram("--headless --frames 30 --prefs p.json --trace full", s.dir);
  EXPECT_EQ(onDevice.status, 1) << onDevice.output;
  EXPECT_THAT(onDevice.output, HasSubstr("cannot write the trace to full: No space left on device"));
  const auto dumpOnDevice = engine::testing::runProgram("--headless --frames 30 --prefs p.json --dump 5:full", s.dir);
  EXPECT_EQ(dumpOnDevice.status, 1) << dumpOnDevice.output;
  EXPECT_THAT(dumpOnDevice.output, HasSubstr("--dump 5:full: cannot write the dump to full: No space left on device"));
  // Clearing away a half-written output must not go as far as deleting a device that was there
  // before the run.
  EXPECT_TRUE(fs::is_character_file(device)) << "the device is left as it is";

  const fs::path disk = s.dir / "disk";
  fs::create_directories(disk);
  // 32 KB is far too little for the trace of a 3000-frame run, so the disk fills up midway and not
  // at the first write.
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=32k") != 0) GTEST_SKIP() << "no tmpfs mount here";
  // Declared after the scratch folder and so destroyed before it: the disk is unmounted first, and
  // the folder can then be removed. This also holds when an ASSERT leaves the test early.
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount(at.c_str()); }
  } unmount{disk};
  const auto onDisk = engine::testing::runProgram("--headless --autoplay --frames 3000 --prefs p.json --trace disk/t.jsonl", s.dir);
  EXPECT_EQ(onDisk.status, 1) << onDisk.output;
  // The message also says that the run stopped, because going on without the trace that was asked
  // for would be of no use.
  EXPECT_THAT(onDisk.output, HasSubstr("cannot write the trace to disk/t.jsonl: No space left on device; the run stopped at frame"));
  const std::string trace = s.read("disk/t.jsonl");
  // back() below needs at least one character.
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '\n') << "no half line at the end";
  // Parsing the whole trace shows that each line is complete JSON, not only that the last one ends
  // properly.
  EXPECT_NO_THROW(engine::testing::readTrace(disk / "t.jsonl"));
  // p.json lies outside the small disk, so the full disk must not keep the progress from being
  // saved.
  EXPECT_TRUE(s.read("p.json").size() > 0) << "the progress was still flushed";

  // The disk is full now: a dump there is said, and no half of it is left.
  const auto dump = engine::testing::runProgram("--headless --frames 30 --prefs p.json --dump 5:disk/d.json", s.dir);
  EXPECT_EQ(dump.status, 1) << dump.output;
  EXPECT_THAT(dump.output, HasSubstr("--dump 5:disk/d.json: cannot write the dump to disk/d.json: No space left on device"));
  // An ordinary file that was only partly written is removed, unlike the device above.
  EXPECT_FALSE(fs::exists(disk / "d.json"));
}

// Mistakes on the command line that name something that is there but is not what the option takes.
TEST(BadInput, OptionsOutOfRangeOrNamingTheWrongThingAreToldPlainly) {
  struct Case {
    const char* args;
    int status;
    const char* expected;
  };
  // The large numbers lie just past what their types hold: twenty nines exceed 9223372036854775807
  // and 3000000000 exceeds 2147483647. The message must repeat the digits as typed, not a wrapped
  // value. The list of scenes includes progress, which only the scratch folder adds, so it has to
  // come from the content in use.
  const Case cases[] = {
      {"--fps 1001", 2, "--fps: 1001 is out of range (1 to 1000)"},
      {"--frames 99999999999999999999", 2, "--frames: 99999999999999999999 is out of range (0 to 9223372036854775807)"},
      {"--levels 3000000000", 2, "--levels: 3000000000 is out of range (1 to 2147483647)"},
      {"--seconds 1e400", 2, "--seconds: 1e400 is out of range"},
      {"--dump 0:d.json", 2, "--dump: 0 is out of range (1 to 9223372036854775807)"},
      {"--check-levels 5-1", 2, "--check-levels: the range 5-1 is reversed; give the lower level first (1-5)"},
      {"--input .", 1, "--input . is a folder; it takes a file of touches"},
      {"--scene nowhere", 2, "--scene: no scene named \"nowhere\"; the scenes are: boot gloves level progress showcase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Scratch s;
    // The case's option comes last, so the --frames case gives that option twice, and the second
    // value must be checked as well.
    const auto r = engine::testing::runProgram(std::string("--headless --frames 5 --prefs p.json ") + c.args, s.dir);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_EQ(occurrences(r.output, c.expected), 1u) << r.output;
    // A refused command line must end before the player's data is touched.
    EXPECT_EQ(s.read("p.json"), kGoodPrefs);
  }
}

TEST(BadInput, HeadlessRunsSayHowTheyEnd) {
  Scratch s;
  const auto ended = engine::testing::runProgram("--headless --frames 30 --prefs p.json", s.dir);
  ASSERT_EQ(ended.status, 0) << ended.output;
  // The whole output is compared, so any additional line fails the test.
  EXPECT_EQ(engine::testing::linesOf(ended.output),
            (std::vector<std::string>{"brawn-dash: 30 frames, 0 levels finished; progress in p.json"}));

  // Long enough for a sanitizer build to be past its start, where the stop signal is taken.
  const auto endless = engine::testing::runProgram("--headless --prefs p.json", s.dir, "timeout --preserve-status -s INT 6");
  // Without --frames the run has no end of its own, so timeout interrupts it after 6 seconds.
  // --preserve-status hands on the program's own status, where timeout would otherwise return 124.
  EXPECT_EQ(endless.status, 0) << "a stop signal is a clean end\n" << endless.output;
  EXPECT_EQ(occurrences(endless.output, "this headless run goes on until it is stopped"), 1u) << endless.output;
  // An interrupted run must close with the same summary as one that reached its last frame.
  EXPECT_EQ(occurrences(endless.output, "levels finished; progress in p.json"), 1u) << endless.output;
}

// Without a display there is no window to play in: one line saying so, not an invisible game; and
// the libraries' own probing stays off the terminal.
TEST(BadInput, NoDisplayIsOneLineAndANonZeroExit) {
  // The four variables are taken out of the environment because each could still lead to a window:
  // the X and Wayland displays, a video driver chosen by hand, and the folder where Wayland
  // sockets are found.
  Scratch s;
  const auto r = engine::testing::runProgram("--frames 30 --prefs p.json", s.dir,
                                             "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR");
  EXPECT_EQ(r.status, 1) << r.output;
  // Equality with a single line is what catches stray messages from the libraries.
  EXPECT_EQ(engine::testing::linesOf(r.output),
            (std::vector<std::string>{"brawn-dash: no display to open a window on; play with --headless, "
                                      "or under a virtual display (xvfb-run ./play)"}));
}

TEST(BadInput, AWindowedStartPrintsOnlyTheGamesOwnLines) {
  // The shell's `command -v` returns non-zero when the tool is not installed.
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no virtual display here";
  Scratch s;
  if (const char* asan = std::getenv("ASAN_OPTIONS"); asan && *asan) setenv("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1", 1);
  // -a lets xvfb-run pick a free display number, so test runs side by side do not collide.
  const auto r = engine::testing::runProgram("--frames 30 --prefs p.json", s.dir, "env -u XDG_RUNTIME_DIR xvfb-run -a");
  ASSERT_EQ(r.status, 0) << r.output;
  // Without a sound device, the game's one line about it; with one, the line naming it.
  const std::vector<std::string> lines = engine::testing::linesOf(r.output);
  // No output at all passes too; a single line is accepted only if it is the audio warning checked
  // below.
  ASSERT_LE(lines.size(), 1u) << r.output;
  for (const std::string& line : lines) EXPECT_THAT(line, ::testing::StartsWith("warning: audio: cannot open")) << r.output;
}
