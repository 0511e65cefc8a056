#include "engine/platform/prefs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "capture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::LogCapture;
using testing::TraceCapture;
using Step = Preferences::FlushStep;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir =
        fs::temp_directory_path() / ("bd-prefs-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = dir / "prefs.json";
  }
  void TearDown() override { fs::remove_all(dir); }

  // A file holding {"Level": 1}, written by the store itself; returns its bytes.
  std::string writeOldFile() {
    Preferences p;
    p.open(path);
    p.setInt("Level", 1);
    EXPECT_TRUE(p.flush());
    return readFile(path);
  }

  fs::path dir, path;
  LogCapture log;
};

TEST_F(PrefsTest, ValuesSurviveAReopen) {
  const std::string save = R"({"Level":2,"Coin":3})";
  const std::string name = "Zo\xC3\xAB \"the\" brave\n";
  {
    Preferences p;
    p.open(path);
    EXPECT_FALSE(p.hasKey("Level"));
    p.setInt("Level", 2);
    p.setInt("Min", INT_MIN);
    p.setInt("Max", INT_MAX);
    p.setString("SaveData", save);
    p.setString("Name", name);
    EXPECT_TRUE(p.dirty());
    EXPECT_TRUE(p.flush());
    EXPECT_FALSE(p.dirty());
  }
  Preferences p;
  p.open(path);
  EXPECT_TRUE(p.hasKey("Level"));
  EXPECT_EQ(p.getInt("Level", -1), 2);
  EXPECT_EQ(p.getInt("Min"), INT_MIN);
  EXPECT_EQ(p.getInt("Max"), INT_MAX);
  EXPECT_EQ(p.getString("SaveData"), save);
  EXPECT_EQ(p.getString("Name"), name);
  // The other kind, or no key at all, reads as the default.
  EXPECT_EQ(p.getInt("SaveData", -1), -1);
  EXPECT_EQ(p.getString("Level", "none"), "none");
  EXPECT_EQ(p.getInt("Missing", 9), 9);
  EXPECT_EQ(p.getString("Missing", "x"), "x");

  // Ints are JSON integers and texts JSON strings, in a file nothing else was left beside.
  const json doc = json::parse(readFile(path));
  EXPECT_TRUE(doc.at("Level").is_number_integer());
  EXPECT_EQ(doc.at("SaveData"), save);
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"prefs.json"});
  EXPECT_TRUE(log.entries.empty());
}

TEST_F(PrefsTest, DeleteKeyAndEraseAll) {
  Preferences p;
  p.open(path);
  p.setInt("A", 1);
  p.setString("B", "b");
  p.deleteKey("A");
  p.deleteKey("Never");
  EXPECT_FALSE(p.hasKey("A"));
  ASSERT_TRUE(p.flush());
  Preferences q;
  q.open(path);
  EXPECT_FALSE(q.hasKey("A"));
  EXPECT_EQ(q.getString("B"), "b");
  q.eraseAll();
  EXPECT_FALSE(q.hasKey("B"));
  ASSERT_TRUE(q.flush());
  EXPECT_EQ(json::parse(readFile(path)), json::object());
}

TEST_F(PrefsTest, FlushWritesOnlyWhenSomethingChanged) {
  int steps = 0;
  Preferences p;
  p.setFlushHook([&](Step) { return ++steps, true; });
  p.open(path);
  EXPECT_TRUE(p.flush());
  EXPECT_FALSE(fs::exists(path)) << "a store with nothing set writes no file";
  p.setInt("Level", 3);
  EXPECT_TRUE(p.flush());
  const int stepsOfOneFlush = steps;
  EXPECT_GT(stepsOfOneFlush, 0);
  p.setInt("Level", 3);  // the same value again
  p.eraseAll();
  p.setInt("Level", 3);  // back to what is on disk, but the store cannot know that
  EXPECT_TRUE(p.dirty());
  EXPECT_TRUE(p.flush());
  EXPECT_EQ(steps, 2 * stepsOfOneFlush);
  p.setInt("Level", 3);
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.flush());
  EXPECT_EQ(steps, 2 * stepsOfOneFlush);
}

TEST_F(PrefsTest, ValuesOfOtherKindsReadAsDefaultAndAreKept) {
  writeFile(path, R"({"Big": 10000000000, "Half": 3.5, "On": true, "List": [1], "Level": 2})");
  Preferences p;
  p.open(path);
  for (const char* key : {"Big", "Half", "On", "List"}) {
    EXPECT_TRUE(p.hasKey(key)) << key;
    EXPECT_EQ(p.getInt(key, -1), -1) << key;
    EXPECT_EQ(p.getString(key, "d"), "d") << key;
  }
  p.setInt("Level", 3);
  ASSERT_TRUE(p.flush());
  EXPECT_EQ(json::parse(readFile(path)),
            json::parse(R"({"Big": 10000000000, "Half": 3.5, "On": true,
                                                         "List": [1], "Level": 3})"));
}

struct BadFile {
  const char* name;
  std::string text;
  const char* reason;  // a part of the log line
};

const BadFile kBadFiles[] = {
    {"truncated", R"({"Level": 2, "Coi)", "truncated"},
    {"not JSON", "hello", "not JSON"},
    {"JSON but not an object", "[1, 2, 3]", "array"},
    {"a lone string", R"("Level")", "string"},
    {"empty", "", "empty"},
    {"binary", std::string("\0\xFF\xFE", 3), "not JSON"},
};

TEST_F(PrefsTest, UnreadableFileIsMovedAsideReportedOnceAndTheStoreStartsEmpty) {
  for (const BadFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    log.entries.clear();
    writeFile(path, bad.text);

    Preferences p;
    p.open(path);
    EXPECT_FALSE(p.hasKey("Level"));

    const std::vector<std::string> files = filesIn(dir);
    ASSERT_EQ(files.size(), 1u);
    const fs::path aside = dir / files[0];
    EXPECT_TRUE(files[0].starts_with("prefs.json.corrupt-")) << files[0];
    EXPECT_EQ(readFile(aside), bad.text);

    ASSERT_EQ(log.entries.size(), 1u);
    const std::string& line = log.entries[0].text;
    EXPECT_EQ(log.entries[0].level, log::Level::Warning);
    EXPECT_TRUE(contains(line, path.string()) && contains(line, aside.string()) &&
                contains(line, bad.reason))
        << line;

    // Play goes on, and saving later leaves the bad file where it was put.
    p.setInt("Level", 1);
    ASSERT_TRUE(p.flush());
    EXPECT_EQ(p.getInt("Level"), 1);
    EXPECT_EQ(readFile(aside), bad.text);
    EXPECT_EQ(log.entries.size(), 1u);
  }
}

TEST_F(PrefsTest, AMovedAsideFileIsNeverOverwrittenByTheNextOne) {
  for (const char* text : {"first", "second", "third"}) {
    writeFile(path, text);
    Preferences().open(path);
  }
  std::vector<std::string> kept;
  for (const std::string& name : filesIn(dir)) kept.push_back(readFile(dir / name));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(PrefsTest, AFileThatCanBeNeitherReadNorMovedIsNeverWrittenOver) {
  // As root nothing in a temporary directory refuses a rename, but /proc does.
  const fs::path procFile = "/proc/self/status";
  if (!fs::exists(procFile)) GTEST_SKIP() << "no /proc";
  Preferences p;
  p.open(procFile);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_TRUE(contains(log.entries[0].text, procFile.string())) << log.entries[0].text;
  p.setInt("Level", 1);
  EXPECT_FALSE(p.flush());
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.entries[1].level, log::Level::Error);
  EXPECT_TRUE(contains(log.entries[1].text, "not overwritten")) << log.entries[1].text;
}

TEST_F(PrefsTest, AFlushTheSystemRefusesKeepsTheValuesAndReportsOnce) {
  // A regular file where the directory should be: refused even for root.
  writeFile(dir / "blocker", "x");
  const fs::path blocked = dir / "blocker" / "prefs.json";
  Preferences p;
  p.open(blocked);
  p.setInt("Level", 4);
  EXPECT_FALSE(p.flush());
  EXPECT_EQ(p.getInt("Level"), 4);
  EXPECT_TRUE(p.dirty());
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].level, log::Level::Error);
  EXPECT_TRUE(contains(log.entries[0].text, blocked.string())) << log.entries[0].text;
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"blocker"});
  EXPECT_EQ(readFile(dir / "blocker"), "x");

  // A store never pointed at a file cannot save either, and says so.
  Preferences unopened;
  unopened.setInt("Level", 1);
  EXPECT_FALSE(unopened.flush());
  EXPECT_EQ(log.entries.size(), 2u);
}

const Step kSteps[] = {Step::MakeDirectory, Step::OpenTemp, Step::WriteTemp,    Step::SyncTemp,
                       Step::CloseTemp,     Step::Rename,   Step::SyncDirectory};

TEST_F(PrefsTest, AFailureAtAnyStepKeepsTheOldFileAndLeavesNoTemporary) {
  for (const Step failing : kSteps) {
    SCOPED_TRACE(static_cast<int>(failing));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string old = writeOldFile();
    log.entries.clear();

    Preferences p;
    p.open(path);
    p.setInt("Level", 2);
    p.setFlushHook([&](Step step) { return step != failing; });
    const bool saved = p.flush();
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"prefs.json"});
    EXPECT_EQ(p.getInt("Level"), 2);
    if (failing == Step::SyncDirectory) {
      // The new file is already in place: a save, not a failure.
      EXPECT_TRUE(saved);
      EXPECT_TRUE(log.entries.empty());
      EXPECT_EQ(json::parse(readFile(path)).at("Level"), 2);
      continue;
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(p.dirty());
    EXPECT_EQ(readFile(path), old);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_TRUE(contains(log.entries[0].text, path.string())) << log.entries[0].text;
    EXPECT_TRUE(contains(log.entries[0].text, "Input/output error")) << log.entries[0].text;

    // Once the disk is well again, the next flush saves.
    p.setFlushHook({});
    EXPECT_TRUE(p.flush());
    EXPECT_EQ(json::parse(readFile(path)).at("Level"), 2);
  }
}

TEST_F(PrefsTest, AProcessStoppedAtAnyStepLeavesTheOldFileOrTheNewWhole) {
  // nullopt: the process ends right after flush() returns.
  std::vector<std::optional<Step>> stops(std::begin(kSteps), std::end(kSteps));
  stops.push_back(std::nullopt);
  for (const std::optional<Step> stop : stops) {
    SCOPED_TRACE(stop ? static_cast<int>(*stop) : -1);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string old = writeOldFile();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // _exit runs no destructors and no clean-up, as a crash would not.
      Preferences p;
      p.open(path);
      p.setInt("Level", 2);
      p.setFlushHook([&](Step step) {
        if (step == stop) ::_exit(0);
        return true;
      });
      p.flush();
      ::_exit(stop ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child did not stop where it should";

    const std::string text = readFile(path);
    const bool renamed = !stop || *stop == Step::SyncDirectory;
    if (renamed) {
      EXPECT_EQ(json::parse(text).at("Level"), 2);
    } else {
      EXPECT_EQ(text, old);
    }
    // Whatever the crash left beside it, the next run reads the file without complaint.
    log.entries.clear();
    Preferences next;
    next.open(path);
    EXPECT_EQ(next.getInt("Level"), renamed ? 2 : 1);
    EXPECT_TRUE(log.entries.empty());
  }
}

TEST_F(PrefsTest, EveryWriteIsTraced) {
  TraceCapture trace;
  Preferences p;
  p.open(path);
  trace::setFrame(12);
  p.setInt("Level", 2);
  p.setString("SaveData", R"({"Level":2,"Coin":3})");
  p.deleteKey("Level");
  p.eraseAll();
  p.flush();
  EXPECT_EQ(
      trace.take(),
      (std::vector<std::string>{
          R"({"frame":12,"kind":"prefs","op":"set","key":"Level","value":2})",
          R"({"frame":12,"kind":"prefs","op":"set","key":"SaveData","value":"{\"Level\":2,\"Coin\":3}"})",
          R"({"frame":12,"kind":"prefs","op":"delete","key":"Level"})",
          R"({"frame":12,"kind":"prefs","op":"erase_all"})",
          R"({"frame":12,"kind":"prefs","op":"flush"})",
      }));
}

TEST_F(PrefsTest, ProcessWideStoreIsOneInstance) {
  EXPECT_EQ(&prefs(), &prefs());
  prefs().open(path);
  prefs().setInt("Level", 5);
  EXPECT_TRUE(prefs().flush());
  EXPECT_EQ(json::parse(readFile(path)).at("Level"), 5);
}

TEST(PrefsPath, FollowsXdgThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/data", "/home/u", "/data/brawn-dash/prefs.json"},
      {nullptr, "/home/u", "/home/u/.local/share/brawn-dash/prefs.json"},
      {"", "/home/u", "/home/u/.local/share/brawn-dash/prefs.json"},
      {"relative/dir", "/home/u", "/home/u/.local/share/brawn-dash/prefs.json"},
      {nullptr, nullptr, "prefs.json"},
  };
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  auto put = [](const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  };
  const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
  for (const Case& c : cases) {
    put("XDG_DATA_HOME", c.xdg);
    put("HOME", c.home);
    EXPECT_EQ(defaultPrefsPath(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
  put("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
  put("HOME", home ? home->c_str() : nullptr);
}

}  // namespace
}  // namespace engine
