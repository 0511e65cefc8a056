// The files a player names or owns, tried with the paths and the company a real machine gives
// them: special files where a file was expected, a second copy of the game on the same progress,
// entries of the wrong kind, a file the player may not read. Nothing of theirs may be replaced,
// moved or lost, and each case gets its one line.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
using engine::testing::readFile;
using engine::testing::readTrace;
using engine::testing::runProgram;
using engine::testing::Scratch;
using nlohmann::json;
using ::testing::HasSubstr;

namespace {

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

const std::string kBounded = "--headless --frames 5 --seed 1";

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(PlayerFiles, APathThatIsNotARegularFileIsNamedAndNeverReplaced) {
  struct Case {
    const char* name;
    const char* option;  // --prefs or --screenshot
    const char* kind;    // as the message says it
    std::function<bool(const fs::path&)> make;
    fs::file_type type;
  };
  const auto fifo = [](const fs::path& at) { return ::mkfifo(at.c_str(), 0666) == 0; };
  const auto device = [](const fs::path& at) { return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; };
  const auto folder = [](const fs::path& at) { return fs::create_directory(at); };
  const Case cases[] = {
      {"preferences that are a FIFO", "--prefs", "a FIFO", fifo, fs::file_type::fifo},
      {"preferences that are a character device", "--prefs", "a character device", device, fs::file_type::character},
      {"preferences that are a directory", "--prefs", "a directory", folder, fs::file_type::directory},
      {"a screenshot into a FIFO", "--screenshot", "a FIFO", fifo, fs::file_type::fifo},
      {"a screenshot onto a character device", "--screenshot", "a character device", device, fs::file_type::character},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    const fs::path node = s.dir / "node";
    ASSERT_TRUE(c.make(node)) << std::strerror(errno);
    const bool prefs = std::string(c.option) == "--prefs";
    const std::string args = kBounded + " --prefs " + quoted(prefs ? node : s.dir / "p.json") +
                             (prefs ? "" : " --screenshot 2:" + quoted(node));
    // A run that would block on the node ends as a failure instead.
    const auto r = runProgram(args, s.dir, "timeout -k 5 20");
    const std::string& output = r.output;
    ASSERT_NE(r.status, 124) << "the run blocked: " << output;
    EXPECT_THAT(output, HasSubstr(node.string()));
    EXPECT_THAT(output, HasSubstr(c.kind + std::string(", not a regular file")));
    EXPECT_EQ(fs::symlink_status(node).type(), c.type);
    for (const std::string& name : namesIn(s.dir)) EXPECT_TRUE(name == "node" || name == "p.json") << name << " was left beside it";
  }

  // An empty path is not quietly the default file, which holds the player's real progress.
  const auto r = runProgram(kBounded + " --prefs ''");
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.output, HasSubstr("--prefs: the path is empty"));
}

// The first copy of the game to open the file owns it; the second plays from what it reads,
// says so, and never saves over the first one's progress.
TEST(PlayerFiles, ASecondInstanceOnTheSameFilePlaysWithoutSavingAndSaysSo) {
  Scratch s;
  s.write("p.json", R"({"SaveData":"{\"Level\":5,\"Coin\":7}"})");
  // The first instance writes its trace into a FIFO that this test reads: once the test stops
  // reading, the pipe fills and the first instance waits, holding the file, while the second runs.
  const fs::path pipe = s.dir / "first.jsonl";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  const std::string first = "cd " + quoted(s.dir) + " && '" + engine::testing::programPath() +
                            "' --headless --autoplay --levels 1 --seed 1 --prefs p.json --trace first.jsonl 2>&1";
  FILE* firstRun = popen(first.c_str(), "r");
  ASSERT_TRUE(firstRun);
  std::ifstream firstTrace(pipe);
  std::string line;
  bool started = false;
  while (!started && std::getline(firstTrace, line)) started = line.find("\"kind\":\"scene\"") != std::string::npos;
  ASSERT_TRUE(started) << "the first instance never loaded a scene";

  const auto second = runProgram("--headless --autoplay --levels 1 --seed 2 --prefs p.json --trace second.jsonl", s.dir);
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_THAT(second.output, HasSubstr("preferences file p.json is in use by another instance of the game; playing without saving"));
  int levelRead = -1;
  for (const json& l : readTrace(s.dir / "second.jsonl"))
    if (l["kind"] == "var" && l["name"] == "CurrentLevel" && levelRead < 0) levelRead = l["value"];
  EXPECT_EQ(levelRead, 5) << "the second instance plays from the saved progress";
  EXPECT_EQ(json::parse(readFile(s.dir / "p.json")), json::parse(R"({"SaveData":"{\"Level\":5,\"Coin\":7}"})"))
      << "the second instance saved nothing";

  while (std::getline(firstTrace, line)) {
  }
  std::string firstOutput;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, firstRun)) > 0) firstOutput.append(buf, n);
  EXPECT_EQ(pclose(firstRun), 0) << firstOutput;
  EXPECT_THAT(firstOutput, ::testing::Not(HasSubstr("in use"))) << firstOutput;
  const json saved = json::parse(readFile(s.dir / "p.json"));
  EXPECT_THAT(saved["SaveData"].get<std::string>(), HasSubstr(R"("Level":6)")) << "the first instance's save";
  EXPECT_FALSE(fs::exists(s.dir / "p.json.lock")) << "the lock goes with the last instance";
}

// An entry of the wrong kind is replaced by the first save, but only after its value is kept
// beside the file.
TEST(PlayerFiles, AnUnreadableEntryIsKeptBesideTheFileBeforeTheFirstSaveReplacesIt) {
  struct Case {
    const char* name;
    const char* loop;
    const char* key;
    json stored;
    const char* warning;
  };
  const Case cases[] = {
      {"the save record as a JSON object, not as its text",
       "--levels 1",
       "SaveData",
       {{"Level", 3}, {"Coin", 12}},
       "it holds a JSON object, not the record's JSON text"},
      {"the glove runner's level as text", "--loop gloves --levels 1 --seconds 600", "CurrentLevel", "three", "\"CurrentLevel\""},
      {"the glove runner's money as a fraction", "--loop gloves --levels 1 --seconds 600", "Money", 2.5, "\"Money\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    const json original = {{c.key, c.stored}, {"Music", 1}};
    s.write("p.json", original.dump());
    const auto r = runProgram(std::string("--headless --autoplay --seed 3 ") + c.loop + " --prefs " + quoted(s.dir / "p.json") +
                              " --trace " + quoted(s.dir / "t.jsonl"));
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> warnings;
    for (const json& l : readTrace(s.dir / "t.jsonl"))
      if (l["kind"] == "log" && l["level"] == "warning") warnings.push_back(l["text"]);
    ASSERT_EQ(warnings.size(), 1u) << r.output;
    EXPECT_THAT(warnings[0], HasSubstr(c.warning));

    const json now = json::parse(readFile(s.dir / "p.json"));
    EXPECT_NE(now[c.key], c.stored) << "the save replaced the entry";
    EXPECT_EQ(now["Music"], 1);
    std::vector<std::string> kept;
    for (const std::string& name : namesIn(s.dir))
      if (name.starts_with(std::string("p.json.") + c.key + ".corrupt-")) kept.push_back(name);
    ASSERT_EQ(kept.size(), 1u) << r.output;
    EXPECT_EQ(json::parse(readFile(s.dir / kept[0])), (json{{c.key, c.stored}}));
  }
}

// Root reads everything, so the player who may not read the file is played by an unprivileged
// user, where the machine lets us switch to one.
TEST(PlayerFiles, AFileThePlayerMayNotReadIsNotDamagedAndIsNotSavedOver) {
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv to play a lesser user";
  Scratch s;
  fs::permissions(s.dir, fs::perms::all);
  const std::string text = R"({"SaveData":"{\"Level\":5,\"Coin\":7}"})";
  s.write("p.json", text);
  fs::permissions(s.dir / "p.json", fs::perms::none);
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  if (const auto help = runProgram("--help", BD_SOURCE_DIR, nobody); help.status != 0)
    GTEST_SKIP() << "a lesser user cannot run the program from here: " << help.output;
  const auto r = runProgram("--headless --autoplay --levels 1 --seed 1 --prefs " + quoted(s.dir / "p.json"), BD_SOURCE_DIR, nobody);
  const int status = r.status;
  const std::string& output = r.output;
  EXPECT_EQ(status, 0) << output;
  EXPECT_THAT(output, HasSubstr(s.path("p.json") + " cannot be read (Permission denied); playing without saving"));
  EXPECT_THAT(output, ::testing::Not(HasSubstr("unreadable")));
  fs::permissions(s.dir / "p.json", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(readFile(s.dir / "p.json"), text);
  EXPECT_EQ(namesIn(s.dir), std::vector<std::string>{"p.json"}) << "nothing moved aside, nothing saved beside it";
}
