// Progress survives what a phone does to a game: the process killed at any moment of a save, a disk
// that refuses the write, and the system asking the game to stop.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "support/program.h"

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;

namespace {

// A folder of the test's own, removed afterwards.
struct TempDir {
  TempDir() {
    static int n = 0;
    path = fs::temp_directory_path() / ("bd-crash-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  void write(const std::string& rel, const std::string& text) const {
    fs::create_directories((path / rel).parent_path());
    std::ofstream(path / rel, std::ios::binary) << text;
  }
  fs::path path;
};

// --- killed while saving ---------------------------------------------------------------------------

// How far the writing child has got, in memory shared with the test, so it can still be read after
// the child is killed. `moment` only grows: each flush step of each generation as the store's hook
// announces it, then the flush's return.
struct WriterState {
  std::atomic<int> writing;    // the generation being flushed
  std::atomic<int> completed;  // the last generation whose flush returned
  std::atomic<long long> moment;
};
constexpr int kFlushSteps = 7;  // MakeDirectory to SyncDirectory
constexpr int kFlushReturned = kFlushSteps + 1;
long long momentOf(int generation, int step) { return generation * 16LL + step; }

// Two versions that differ in length and in every byte, so any mix of them is caught.
std::string payloadFor(int generation) { return generation % 2 ? std::string(3000, 'a') : std::string(5000, 'b'); }

// A second launch of the game: reads the store, then saves a new generation after another for as
// long as it lives.
[[noreturn]] void saveForever(const fs::path& path, WriterState& state) {
  ::alarm(30);  // a child the test lost track of does not run for ever
  engine::Preferences store;
  store.open(path);
  int generation = store.getInt("Gen") + 1;
  store.setFlushHook([&](engine::Preferences::FlushStep step) {
    state.moment = momentOf(generation, static_cast<int>(step) + 1);
    return true;
  });
  for (;; ++generation) {
    state.writing = generation;
    store.setInt("Gen", generation);
    store.setString("Payload", payloadFor(generation));
    if (!store.flush()) ::_exit(3);
    state.completed = generation;
    state.moment = momentOf(generation, kFlushReturned);
  }
}

TEST(CrashSafety, AKillAtAnyMomentOfASaveLeavesTheOldFileOrTheNewWhole) {
  TempDir dir;
  const fs::path path = dir.path / "prefs.json";
  int logLines = 0;
  engine::log::setSink([&](engine::log::Level, std::string_view) { ++logLines; });
  struct Restore {
    ~Restore() { engine::log::setSink({}); }
  } restore;
  {
    engine::Preferences first;
    first.open(path);
    first.setInt("Gen", 1);
    first.setString("Payload", payloadFor(1));
    ASSERT_TRUE(first.flush());
  }

  void* shared = ::mmap(nullptr, sizeof(WriterState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  struct Unmap {
    void* at;
    ~Unmap() { ::munmap(at, sizeof(WriterState)); }
  } unmap{shared};
  auto* state = new (shared) WriterState{};
  std::mt19937 random(20240611);
  // Each kill aims at a step of the next save, or just after it, and lands a random while later:
  // all through the save, on both sides of the rename, whatever the speed of the machine.
  std::uniform_int_distribution<int> aim(1, kFlushReturned);
  std::uniform_int_distribution<int> lateMicros(0, 300);

  int generation = 1, keptOld = 0, gotNew = 0;
  constexpr int kKills = 300;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    state->writing = generation;
    state->completed = generation;
    state->moment = momentOf(generation, kFlushReturned);
    const long long target = momentOf(generation + 1, aim(random));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) saveForever(path, *state);

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (state->moment < target && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::microseconds(lateMicros(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped by itself, status " << status;

    const json doc = json::parse(engine::testing::readFile(path), nullptr, false);
    ASSERT_TRUE(doc.is_object() && doc.size() == 2 && doc.contains("Gen") && doc["Gen"].is_number_integer() && doc.contains("Payload"))
        << "a torn file";
    const int found = doc["Gen"].get<int>();
    ASSERT_TRUE(found == state->completed || found == state->writing)
        << "generation " << found << " while " << state->completed << " was saved and " << state->writing << " being saved";
    ASSERT_TRUE(doc["Payload"] == payloadFor(found)) << "generation " << found << " with the other version's text";
    ++(found == state->writing ? gotNew : keptOld);

    // The next launch reads it without a word and without moving it aside.
    engine::Preferences next;
    next.open(path);
    ASSERT_EQ(next.getInt("Gen"), found);
    ASSERT_EQ(logLines, 0);
    // Temporaries a kill leaves are the store's to ignore; clearing them keeps the disk small. The
    // lock file is the open store's (a kill leaves it too, for the next holder to take over).
    for (const auto& entry : fs::directory_iterator(dir.path)) {
      const std::string name = entry.path().filename().string();
      ASSERT_TRUE(name == "prefs.json" || name == "prefs.json.lock" || name.starts_with("prefs.json.tmp-")) << name;
      if (name != "prefs.json" && name != "prefs.json.lock") fs::remove(entry.path());
    }
    generation = found;
  }
  // Both outcomes were met, so the kills did land on both sides of the rename.
  EXPECT_GT(keptOld, 0);
  EXPECT_GT(gotNew, 0);
}

// --- the real program -------------------------------------------------------------------------------

// A copy of the shipped content with one scene more: on its first frame it reads the save record,
// wins five coins and saves, as the game does when a level is won.
void writeSaverContent(const TempDir& dir) {
  fs::copy(fs::path(BD_SOURCE_DIR) / "content", dir.path / "content", fs::copy_options::recursive);
  dir.write("content/scenes/saver.json", R"({"objects": [{"name": "Saver", "components": [
    {"type": "EventTriggerer", "_triggerType": "OnFirstFrame", "_trigger": [
      {"target": {"asset": "Save"}, "call": "Load"},
      {"target": {"asset": "Coins"}, "call": "Add", "arg": 5},
      {"target": {"asset": "Save"}, "call": "Save"}]}]}]})");
}

// The program started in the background, its output gathered through a pipe.
class Launched {
 public:
  Launched(const fs::path& dir, const std::vector<std::string>& args, bool refuseFileWrites = false) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      ::dup2(fds[1], 2);
      ::close(fds[0]);
      ::close(fds[1]);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      if (refuseFileWrites) {
        // A disk with no room, even for root: every write to a file fails with EFBIG, as it
        // would with ENOSPC. The signal that would come with it is ignored, so the program sees
        // the error.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
      }
      const std::string program = engine::testing::programPath();
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ~Launched() {
    if (pid_ > 0 && status_ == kRunning) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  Launched(const Launched&) = delete;
  Launched& operator=(const Launched&) = delete;

  bool started() const { return pid_ > 0; }
  void signal(int sig) const { ::kill(pid_, sig); }

  // Polls until `ready` holds or the program ends; false when it never held.
  bool waitUntil(const std::function<bool()>& ready) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
      drain();
      if (ready()) return true;
      if (status_ == kRunning && ::waitpid(pid_, &raw_, WNOHANG) == pid_) status_ = kEnded;
      if (status_ != kRunning) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // The exit status, or -1 when it did not exit by itself (a signal, or still running after a minute).
  int wait() {
    waitUntil([this] { return status_ != kRunning; });
    if (status_ == kRunning) return -1;
    drain();
    return WIFEXITED(raw_) ? WEXITSTATUS(raw_) : -1;
  }
  const std::string& output() const { return output_; }

 private:
  static constexpr int kRunning = 0, kEnded = 1;
  void drain() {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out_, buf, sizeof buf)) > 0) output_.append(buf, static_cast<size_t>(n));
  }
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = kRunning;
  int raw_ = 0;
  std::string output_;
};

// The stderr lines of refused saves.
int refusedSaves(const std::string& output, const fs::path& prefs) {
  int n = 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("error: cannot save preferences to " + prefs.string() + ":")) {
      EXPECT_THAT(line, HasSubstr("the file on disk is unchanged and the values stay in memory"));
      ++n;
    }
  }
  return n;
}

int errorLines(const std::string& output) {
  int n = 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) n += line.starts_with("error:");
  return n;
}

TEST(CrashSafety, ASaveTheDiskRefusesIsReportedAndPlayGoesOnWithTheOldFileKept) {
  const std::string oldFile = R"({"SaveData": "{\"Level\":3,\"Coin\":12}"})";
  struct Refusal {
    const char* name;
    bool refuseFileWrites;
  };
  const Refusal refusals[] = {
      // Root writes anywhere chmod allows nothing; a regular file where the folder should be
      // stops it.
      {"the folder is a regular file", false},
      {"the disk is full", true},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    writeSaverContent(dir);
    fs::path prefs;
    if (r.refuseFileWrites) {
      prefs = dir.path / "save" / "prefs.json";
      dir.write("save/prefs.json", oldFile);
    } else {
      dir.write("save", "not a folder");
      prefs = dir.path / "save" / "prefs.json";
    }
    Launched run(dir.path, {"--headless", "--frames", "30", "--scene", "saver", "--prefs", prefs.string()}, r.refuseFileWrites);
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.wait(), 0) << run.output();
    // One error for each refused flush: the save on the first frame, and the flush at exit, which
    // still had the record to write because it stayed in memory.
    EXPECT_EQ(refusedSaves(run.output(), prefs), 2) << run.output();
    EXPECT_EQ(errorLines(run.output()), 2) << run.output();
    if (r.refuseFileWrites) {
      EXPECT_EQ(engine::testing::readFile(prefs), oldFile);
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(prefs.parent_path())) names.push_back(entry.path().filename().string());
      EXPECT_EQ(names, std::vector<std::string>{"prefs.json"}) << "no temporary and nothing moved aside";
    } else {
      EXPECT_EQ(engine::testing::readFile(dir.path / "save"), "not a folder");
    }
  }
}

TEST(CrashSafety, AStopSignalEndsTheRunWithAFlush) {
  struct Stop {
    const char* name;
    int signal;
    bool refusedFirst;  // the save on the first frame was refused; the disk is well again before the signal
  };
  const Stop stops[] = {
      {"terminate, the shipped game", SIGTERM, false},
      {"interrupt, the shipped game", SIGINT, false},
      {"terminate after a refused save", SIGTERM, true},
  };
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.name);
    TempDir dir;
    writeSaverContent(dir);
    const fs::path prefs = dir.path / "save" / "prefs.json";
    const fs::path trace = dir.path / "trace.jsonl";
    const std::string oldFile = R"({"SaveData": "{\"Level\":3,\"Coin\":12}"})";
    std::vector<std::string> args = {"--headless", "--frames", "100000000", "--prefs", prefs.string(), "--trace", trace.string()};
    if (s.refusedFirst) {
      dir.write("save", "not a folder");
      args.insert(args.end(), {"--scene", "saver"});
    } else {
      dir.write("save/prefs.json", oldFile);
    }
    Launched run(dir.path, args);
    ASSERT_TRUE(run.started());
    // The stop handler is in place before the trace opens, so any line will do; after a refused
    // save, its error.
    ASSERT_TRUE(run.waitUntil([&] {
      const std::string text = engine::testing::readFile(trace);
      return s.refusedFirst ? text.find("cannot save preferences") != std::string::npos : text.find('\n') != std::string::npos;
    })) << run.output();
    if (s.refusedFirst) {
      fs::remove(dir.path / "save");
      fs::create_directories(dir.path / "save");
    }
    run.signal(s.signal);
    ASSERT_EQ(run.wait(), 0) << run.output();

    const std::vector<json> lines = engine::testing::readTrace(trace);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["kind"], "prefs");
    EXPECT_EQ(lines.back()["op"], "flush");
    ASSERT_TRUE(fs::exists(prefs));
    const json saved = json::parse(engine::testing::readFile(prefs));
    // The refused record was kept in memory and the stop's flush wrote it: the defaults and the
    // five coins won.
    EXPECT_EQ(saved.value("SaveData", ""), s.refusedFirst ? R"({"Level":1,"Coin":5})" : R"({"Level":3,"Coin":12})");
  }
}

}  // namespace
