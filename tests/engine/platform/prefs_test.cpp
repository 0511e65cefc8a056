/*
 * Drives Preferences stores against real files: a test sets values, flushes, and then reads them
 * back through another store or straight from the disk. The fixture gives each test a directory of
 * its own and a LogCapture, so that what a store reports can be counted as well as read. Trouble
 * is made in three ways: by hooks that refuse a flush step or a read, by paths that hold something
 * unusable, and by forked children that stop midway or keep the file in use. In each case the
 * tests ask what is left on disk and whether a later flush may still save.
 */
#include "engine/platform/prefs.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Reads in binary, so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary that dies at the end of the statement, so the bytes are written and
// the file is closed before the caller goes on. An older file is cut to nothing first.
void writeFile(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// The lock file of a store still open is not counted: it goes with the store.
std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (!entry.path().filename().string().ends_with(".lock")) names.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order; sorted, the names can be compared with a literal
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name together keep tests that run at the same time out of each other's
    // directory; the removal below clears what an earlier process with the same id left.
    dir = fs::temp_directory_path() / ("bd-prefs-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = dir / "prefs.json";
  }
  void TearDown() override { fs::remove_all(dir); }

  // A file holding {"Level": 1}, written by the store itself; returns its bytes.
  std::string writeOldFile() {
    // This store ends with the function and its lock with it, so the caller can open the same path
    // as if after an earlier run.
    Preferences p;
    p.open(path);
    p.setInt("Level", 1);
    EXPECT_TRUE(p.flush());
    return readFile(path);
  }

  fs::path dir, path;
  // Catches lines for the whole test, so a test that loops over cases has to clear the entries
  // itself before it counts them.
  LogCapture log;
};

TEST_F(PrefsTest, ValuesSurviveAReopen) {
  const std::string save = R"({"Level":2,"Coin":3})";
  // A two-byte UTF-8 character, quotes and a newline: the text has to come through JSON escaping
  // and back unchanged.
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
  // The default differs from the saved value, so a key that got lost could not pass for one that
  // was read.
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
  // Deleting a key that was never set is no error and does not get in the way of the flush.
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
  // Erasing everything still counts as a change to save: the file stays and holds an empty object.
  EXPECT_EQ(json::parse(readFile(path)), json::object());
}

TEST_F(PrefsTest, FlushWritesOnlyWhenSomethingChanged) {
  int steps = 0;
  Preferences p;
  // Counts the steps a flush announces, and lets each go ahead by returning true. A count that
  // stands still means that the flush did no work on disk.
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
  // With n steps in a flush that writes, two such flushes make 2n. The flush of the empty store
  // must have added none, or the sum would not come out.
  EXPECT_EQ(steps, 2 * stepsOfOneFlush);
  // Unlike above, no erase comes between: the store holds 3 already, so setting it changes nothing
  // and the store stays clean.
  p.setInt("Level", 3);
  EXPECT_FALSE(p.dirty());
  EXPECT_TRUE(p.flush());
  EXPECT_EQ(steps, 2 * stepsOfOneFlush);
}

TEST_F(PrefsTest, ValuesOfOtherKindsReadAsDefaultAndAreKept) {
  // 10000000000 is an integer but lies beyond INT_MAX, so getInt has to treat it as another kind
  // rather than cut it down to 32 bits.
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
  // Parsed documents are compared, so key order and spacing do not count; what counts is that the
  // four values the store could not hand out were written back whole.
  EXPECT_EQ(json::parse(readFile(path)), json::parse(R"({"Big": 10000000000, "Half": 3.5, "On": true,
                                                         "List": [1], "Level": 3})"));
}

struct BadFile {
  const char* name;
  std::string text;
  const char* reason;  // a part of the log line
};

// The binary case gives its length, 3, because its first byte is a zero that would otherwise end
// the string at once. An empty file counts as damaged, unlike a missing one, which is a first run
// and logs nothing.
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
    // One file in all means that the bad one was renamed, not copied: nothing stands at the
    // original path until the next save.
    ASSERT_EQ(files.size(), 1u);
    const fs::path aside = dir / files[0];
    EXPECT_TRUE(files[0].starts_with("prefs.json.corrupt-")) << files[0];
    EXPECT_EQ(readFile(aside), bad.text);

    ASSERT_EQ(log.entries.size(), 1u);
    const std::string& line = log.entries[0].text;
    EXPECT_EQ(log.entries[0].level, log::Level::Warning);
    EXPECT_TRUE(contains(line, path.string()) && contains(line, aside.string()) && contains(line, bad.reason)) << line;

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
    // This store is a temporary, so each round does no more than move its file aside. The rounds
    // follow within moments of each other, and the names must differ even so: a clash would leave
    // fewer than three files.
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
  // Its content is plain text, not JSON, so the store finds it damaged, tries to move it aside and
  // is refused.
  if (!fs::exists(procFile)) GTEST_SKIP() << "no /proc";
  Preferences p;
  p.open(procFile);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_TRUE(contains(log.entries[0].text, procFile.string()) && contains(log.entries[0].text, "without saving")) << log.entries[0].text;
  // A file still in place that the store could not read must not be replaced, so saving is off for
  // this store from open() on and each flush fails.
  EXPECT_FALSE(p.saving());
  p.setInt("Level", 1);
  EXPECT_FALSE(p.flush());
  EXPECT_EQ(log.entries.size(), 1u) << "said once, at the start";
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
  // Still dirty, so a later flush tries again instead of taking the values for saved.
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

// The two tests that follow run through this list, so a step added to the enum is tried for
// failure and for a crash only once it stands here too.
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
    // Returning false makes the step fail as an I/O error would, which is why the message looked
    // for below is the system's text for EIO. The hook is set after open(), since it concerns
    // flushes alone.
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
    // This writes only because the failed flush left the store dirty; nothing has been set since.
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

    // The stop has to happen in a process of its own, as _exit ends everything; the parent then
    // looks at the disk as the next run would find it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // _exit runs no destructors and no clean-up, as a crash would not.
      Preferences p;
      p.open(path);
      p.setInt("Level", 2);
      p.setFlushHook([&](Step step) {
        // An empty optional equals no step, so the child given nullopt is never stopped here and
        // goes through the whole flush.
        if (step == stop) ::_exit(0);
        return true;
      });
      // Coming back from here although a stop was asked for means that the step was never
      // announced: the child then exits with 1 and the parent's check fails. Without a stop,
      // coming back is right and the code is 0.
      p.flush();
      ::_exit(stop ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not stop where it should";

    const std::string text = readFile(path);
    // The hook is asked before its step is done. So a stop at Rename still finds the old file,
    // with Level 1, while a stop at SyncDirectory comes after the rename and finds Level 2.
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
    // The child ran no destructors, so its lock file may still lie there. An empty log shows that
    // it is not taken for another instance at work.
    EXPECT_TRUE(log.entries.empty());
  }
}

// Every kind of path that is not a regular file: reading it must neither block nor take it for a
// damaged file, and no flush may rename it away or put a file in its place.
TEST_F(PrefsTest, SomethingOtherThanARegularFileIsNamedAndLeftAsItIs) {
  struct Case {
    const char* name;
    const char* kind;  // as the message says it
    // Puts the thing at the given path. On false the loop records a failure with the text of errno
    // and goes on to the next case.
    std::function<bool(const fs::path&)> make;
    fs::file_type type;
  };
  const Case cases[] = {
      {"a FIFO", "a FIFO", [](const fs::path& at) { return ::mkfifo(at.c_str(), 0666) == 0; }, fs::file_type::fifo},
      {"a character device", "a character device",
       [](const fs::path& at) { return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, fs::file_type::character},
      {"a directory", "a directory", [](const fs::path& at) { return fs::create_directory(at); }, fs::file_type::directory},
      {"a socket", "a socket",
       [](const fs::path& at) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un addr{};
         addr.sun_family = AF_UNIX;
         // One byte is held back and the struct starts zeroed, so the path stays terminated. The
         // whole path has to fit in sun_path, which bounds how long the directory and test names
         // may be.
         std::strncpy(addr.sun_path, at.c_str(), sizeof addr.sun_path - 1);
         // Binding is what makes the socket file, and the file stays when the descriptor is
         // closed.
         const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
         ::close(fd);
         return made;
       },
       fs::file_type::socket},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    log.entries.clear();
    // Making a device node takes privileges on Linux, so without them that case is reported as
    // failed, not skipped.
    if (!c.make(path)) {
      ADD_FAILURE() << "cannot make " << c.name << " here: " << std::strerror(errno);
      continue;
    }
    // Through a link too: the message names what the link leads to.
    fs::create_symlink(path.filename(), dir / "link.json");
    for (const fs::path& given : {path, dir / "link.json"}) {
      log.entries.clear();
      Preferences p;
      p.open(given);
      ASSERT_EQ(log.entries.size(), 1u);
      const std::string& line = log.entries[0].text;
      EXPECT_EQ(log.entries[0].level, log::Level::Error);
      // The path must appear as it was given: for the link the line says link.json, although the
      // kind is that of its target.
      EXPECT_TRUE(contains(line, given.string()) && contains(line, c.kind) && contains(line, "without saving")) << line;
      EXPECT_FALSE(p.saving());
      p.setInt("Level", 2);
      EXPECT_FALSE(p.flush());
      EXPECT_EQ(log.entries.size(), 1u) << "said once";
    }
    // symlink_status does not follow links, so a link or a regular file put in place of the
    // original would show here.
    EXPECT_EQ(fs::symlink_status(path).type(), c.type);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"link.json", "prefs.json"}));
    // A store that will not save has no need of a lock and leaves none. filesIn passes over lock
    // files, so this one is looked for by name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "prefs.json.lock")));
  }
}

TEST_F(PrefsTest, ALinkIsFollowedToItsTargetAndStaysALink) {
  fs::create_directories(dir / "real");
  writeFile(dir / "real" / "prefs.json", R"({"Level": 1})");
  // The target is relative, so it is resolved from the directory of the link, not from the one the
  // test runs in.
  fs::create_symlink("real/prefs.json", path);
  fs::create_symlink("real/new.json", dir / "dangling.json");
  {
    Preferences p;
    p.open(path);
    EXPECT_EQ(p.getInt("Level"), 1);
    p.setInt("Level", 2);
    ASSERT_TRUE(p.flush());
    // A link to nothing yet is a first run: the save makes its target.
    Preferences q;
    q.open(dir / "dangling.json");
    q.setInt("Level", 3);
    ASSERT_TRUE(q.flush());
  }
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.json"));
  // Read through the target's own path: had the save replaced the link with a file, the target
  // would still say 1.
  EXPECT_EQ(json::parse(readFile(dir / "real" / "prefs.json")).at("Level"), 2);
  EXPECT_EQ(json::parse(readFile(dir / "real" / "new.json")).at("Level"), 3);
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"dangling.json", "prefs.json", "real"}));
  // Here and beside the links no temporary is left, and the save through the dangling link made
  // exactly one new file.
  EXPECT_EQ(filesIn(dir / "real"), (std::vector<std::string>{"new.json", "prefs.json"}));

  // A damaged target is moved aside where it is; the link waits for the next save.
  writeFile(dir / "real" / "prefs.json", "damaged");
  Preferences p;
  p.open(path);
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_TRUE(fs::is_symlink(path));
  p.setInt("Level", 4);
  ASSERT_TRUE(p.flush());
  EXPECT_EQ(json::parse(readFile(path)).at("Level"), 4);
  EXPECT_EQ(filesIn(dir / "real").size(), 3u) << "new.json, prefs.json and the damaged one beside it";

  // Links round in a circle lead nowhere: said, and nothing is written.
  fs::create_symlink("b.json", dir / "a.json");
  fs::create_symlink("a.json", dir / "b.json");
  log.entries.clear();
  Preferences loop;
  loop.open(dir / "a.json");
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_TRUE(contains(log.entries[0].text, "loop")) << log.entries[0].text;
  loop.setInt("Level", 1);
  EXPECT_FALSE(loop.flush());
  EXPECT_TRUE(fs::is_symlink(dir / "a.json") && fs::is_symlink(dir / "b.json"));
}

// Root reads every file, so the refusals a player meets come through the store's read seam.
TEST_F(PrefsTest, AFileTheSystemWillNotLetUsReadIsNotDamagedAndIsNeverSavedOver) {
  const int errors[] = {EACCES, EPERM, EIO};
  for (const int error : errors) {
    SCOPED_TRACE(std::strerror(error));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string old = writeOldFile();
    log.entries.clear();

    Preferences p;
    // Stands in for the result of the read: the errno it returns is what the store sees. It has to
    // be set before open(), which does the reading.
    p.setReadHook([&] { return error; });
    p.open(path);
    EXPECT_FALSE(p.hasKey("Level"));
    ASSERT_EQ(log.entries.size(), 1u);
    const std::string& line = log.entries[0].text;
    EXPECT_TRUE(contains(line, path.string()) && contains(line, std::strerror(error)) && contains(line, "without saving")) << line;
    EXPECT_FALSE(contains(line, "unreadable")) << "not called damaged: " << line;
    p.setInt("Level", 2);
    EXPECT_FALSE(p.flush());
    EXPECT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"prefs.json"}) << "nothing moved aside";
  }
}

TEST_F(PrefsTest, DeepNestingIsDamageAndSavesAreCompact) {
  // As deep as the store allows, the file is good and is written back as it was.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The outer object is a level itself, so kMaxDepth - 1 arrays inside it reach the limit exactly
  // without passing it.
  const std::string allowed = R"({"Level":1,"Extra":)" + nested(Preferences::kMaxDepth - 1) + "}\n";
  writeFile(path, allowed);
  {
    Preferences p;
    p.open(path);
    EXPECT_TRUE(log.entries.empty());
    p.setInt("Level", 2);
    ASSERT_TRUE(p.flush());
    // Going from 1 to 2 changes one digit, so the size must stay the same, final newline included.
    // Sizes are compared and not bytes because a rewrite may put the keys in another order.
    EXPECT_EQ(readFile(path).size(), allowed.size());
  }

  // A 100 000-deep array once crashed the first save; now it is a damaged file.
  const std::string deep = R"({"Level":3,"Extra":)" + nested(100000) + "}";
  writeFile(path, deep);
  {
    Preferences p;
    p.open(path);
    EXPECT_FALSE(p.hasKey("Level"));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_TRUE(contains(log.entries[0].text, "nested deeper than")) << log.entries[0].text;
    p.setInt("Level", 1);
    ASSERT_TRUE(p.flush());
  }
  // The damaged file under its new name, and the fresh one just saved.
  EXPECT_EQ(filesIn(dir).size(), 2u);

  // A large file read and saved again grows by the change alone, never by indentation.
  json many = json::object();
  // Each value is an array inside an array, from [[0]] to [[1999]]. Indenting would spread each
  // over several lines, so even a little of it would go far past the bound below.
  for (int i = 0; i < 2000; ++i) many["k" + std::to_string(i)] = json::array({json::array({i})});
  const std::string big = many.dump();
  writeFile(path, big);
  Preferences p;
  p.open(path);
  p.setInt("Level", 5);
  ASSERT_TRUE(p.flush());
  // The new entry takes 10 bytes, comma included, and the last 1 allows for a newline at the end.
  EXPECT_LE(readFile(path).size(), big.size() + std::string(R"(,"Level":5)").size() + 1);
}

TEST_F(PrefsTest, AnEntryKeptAsideIsCopiedBesideTheFileBeforeItIsReplaced) {
  writeFile(path, R"({"SaveData": {"Level": 3}, "CurrentLevel": "seven", "Big": 4294967296, "Money": 5})");
  Preferences p;
  p.open(path);
  EXPECT_EQ(p.readInt("Money", 0), 5);
  EXPECT_EQ(p.readInt("Missing", 7), 7);
  EXPECT_TRUE(log.entries.empty()) << "a usable or missing entry is no news";
  // Where getInt would give the default in silence, readInt also logs the entry it cannot use and
  // marks it to be kept. 4294967296 is 2 to the power of 32, one bit too wide even for an unsigned
  // 32-bit integer.
  EXPECT_EQ(p.readInt("CurrentLevel", 1), 1);
  EXPECT_EQ(p.readInt("Big", 1), 1);
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_TRUE(contains(log.entries[0].text, "\"CurrentLevel\"") && contains(log.entries[0].text, path.string()) &&
              contains(log.entries[0].text, "holds text"))
      << log.entries[0].text;
  EXPECT_TRUE(contains(log.entries[1].text, "the integer 4294967296")) << log.entries[1].text;
  EXPECT_EQ(p.describe("SaveData"), "a JSON object");
  // Marks by hand what readInt marked for the other two. A mark alone copies nothing: it takes
  // effect at the flush that would lose the old value.
  p.keepAside("SaveData");

  // Returns what the copies hold, not what they are called, as the ends of their names cannot be
  // foretold; how the names begin is checked further down.
  auto copies = [&] {
    std::vector<std::string> found;
    for (const std::string& name : filesIn(dir))
      if (contains(name, ".corrupt-")) found.push_back(readFile(dir / name));
    std::sort(found.begin(), found.end());
    return found;
  };
  // A save that leaves the kept entries as they were copies nothing.
  p.setInt("Money", 6);
  ASSERT_TRUE(p.flush());
  EXPECT_TRUE(copies().empty());

  // The copy must be made before the file is replaced, or the flush fails and replaces nothing.
  const std::string before = readFile(path);
  p.setString("SaveData", R"({"Level":1,"Coin":0})");
  p.deleteKey("Big");
  // Refused at the rename, the flush may leave no copy behind either. The marks outlive the
  // failure, so the next flush still makes both copies.
  p.setFlushHook([](Step step) { return step != Step::Rename; });
  EXPECT_FALSE(p.flush());
  EXPECT_EQ(readFile(path), before);
  EXPECT_TRUE(copies().empty());

  p.setFlushHook({});
  ASSERT_TRUE(p.flush());
  // Each copy is an object with one entry, the value as it stood in the old file. CurrentLevel is
  // marked too but still holds its text, so there are two copies and not three.
  EXPECT_EQ(copies(), (std::vector<std::string>{"{\"Big\":4294967296}\n", "{\"SaveData\":{\"Level\":3}}\n"}));
  for (const std::string& name : filesIn(dir))
    if (contains(name, ".corrupt-")) {
      // The key stands in the name, so a player's lost entry can be found without opening each
      // copy.
      EXPECT_TRUE(name.starts_with("prefs.json.SaveData.corrupt-") || name.starts_with("prefs.json.Big.corrupt-")) << name;
    }
  // Once kept, an entry is not copied again; the one still unchanged waited for its change.
  p.setString("SaveData", R"({"Level":2,"Coin":0})");
  p.setInt("CurrentLevel", 2);
  ASSERT_TRUE(p.flush());
  EXPECT_EQ(copies(),
            (std::vector<std::string>{"{\"Big\":4294967296}\n", "{\"CurrentLevel\":\"seven\"}\n", "{\"SaveData\":{\"Level\":3}}\n"}));
}

// Two processes on one file: the one that came second reads it but never saves over the first.
TEST_F(PrefsTest, ASecondProcessOnTheSameFileReadsItButNeverSaves) {
  writeOldFile();
  // The pipes fix the order: a byte on ready says that the child has the file open, a byte on go
  // lets it save. Without them either process might come first.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Preferences first;
    first.open(path);
    char c = 'r';
    // The child waits in this read with its store open, so the file stays in use all the while the
    // parent tries it. Exit code 2 means that the exchange failed, 1 that the save did.
    if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
    first.setInt("Level", 9);
    ::_exit(first.flush() ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);

  {
    Preferences second;
    second.open(path);
    EXPECT_EQ(second.getInt("Level"), 1) << "it plays from what was saved";
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].level, log::Level::Warning);
    EXPECT_TRUE(contains(log.entries[0].text, path.string()) && contains(log.entries[0].text, "in use by another instance") &&
                contains(log.entries[0].text, "without saving"))
        << log.entries[0].text;
    EXPECT_FALSE(second.saving());
    second.setInt("Level", 5);
    EXPECT_FALSE(second.flush());
    EXPECT_EQ(log.entries.size(), 1u);
  }
  // Sent only after the second store is gone, so the child's save also shows that a store which
  // came and went did not take the first one's lock away.
  ASSERT_EQ(::write(go[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first one saved";
  EXPECT_EQ(json::parse(readFile(path)).at("Level"), 9);
  for (const int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);

  // Once it is gone the file is free; two stores of one process share it, and the lock goes with
  // the last of them.
  log.entries.clear();
  {
    Preferences a, b;
    a.open(path);
    b.open(path);
    EXPECT_TRUE(a.saving() && b.saving());
    b.setInt("Level", 10);
    EXPECT_TRUE(b.flush());
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(fs::exists(dir / "prefs.json.lock"));
  }
  EXPECT_FALSE(fs::exists(dir / "prefs.json.lock"));
}

TEST_F(PrefsTest, EveryWriteIsTraced) {
  TraceCapture trace;
  Preferences p;
  // Opening is not traced: the list below is exact and begins with the first set.
  p.open(path);
  trace::setFrame(12);
  p.setInt("Level", 2);
  p.setString("SaveData", R"({"Level":2,"Coin":3})");
  p.deleteKey("Level");
  p.eraseAll();
  p.flush();
  // Changes are traced as they are made, in order, and not gathered up by the flush, so even the
  // key erased before any save shows. An int goes out as a number, a text as an escaped JSON
  // string.
  EXPECT_EQ(trace.take(), (std::vector<std::string>{
                              R"({"frame":12,"kind":"prefs","op":"set","key":"Level","value":2})",
                              R"({"frame":12,"kind":"prefs","op":"set","key":"SaveData","value":"{\"Level\":2,\"Coin\":3}"})",
                              R"({"frame":12,"kind":"prefs","op":"delete","key":"Level"})",
                              R"({"frame":12,"kind":"prefs","op":"erase_all"})",
                              R"({"frame":12,"kind":"prefs","op":"flush"})",
                          }));
}

TEST_F(PrefsTest, ProcessWideStoreIsOneInstance) {
  EXPECT_EQ(&prefs(), &prefs());
  // This store outlives the test and still points here after TearDown has removed the directory,
  // so another test that uses prefs() must open a path of its own first.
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
  // An empty or a relative XDG_DATA_HOME counts as unset and HOME takes over. With neither, the
  // path is a bare file name, relative to the working directory.
  const Case cases[] = {
      {"/data", "/home/u", "/data/brawn-dash/prefs.json"},
      {nullptr, "/home/u", "/home/u/.local/share/brawn-dash/prefs.json"},
      {"", "/home/u", "/home/u/.local/share/brawn-dash/prefs.json"},
      {"relative/dir", "/home/u", "/home/u/.local/share/brawn-dash/prefs.json"},
      {nullptr, nullptr, "prefs.json"},
  };
  // Copies the text, because the pointer from getenv may go stale at the next setenv. Unset comes
  // back as nullopt, apart from empty, so that the old state can be restored exactly.
  auto saved = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  // Null removes the variable instead of setting it to empty; the second and third cases differ in
  // just that.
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
    // EXPECT and not ASSERT: a failing case must not leave the test before the two variables are
    // put back.
    EXPECT_EQ(defaultPrefsPath(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
  put("XDG_DATA_HOME", xdg ? xdg->c_str() : nullptr);
  put("HOME", home ? home->c_str() : nullptr);
}

}  // namespace
}  // namespace engine
