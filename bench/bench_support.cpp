#include "bench_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/register_types.h"
#include "engine/data/registry.h"

extern char** environ;

namespace bench {

namespace fs = std::filesystem;

fs::path contentDir() {
  if (const char* dir = std::getenv("BD_BENCH_CONTENT"); dir && *dir) return fs::absolute(dir);
  return fs::path(BD_SOURCE_DIR) / "content";
}

std::string mainLoopContentMissing() {
  const fs::path dir = contentDir();
  if (dir.filename() != "content")
    return "BD_BENCH_CONTENT must name a folder called content (the program looks for content/ where it runs)";
  for (const char* scene : {"boot", "level"}) {
    const fs::path file = dir / "scenes" / (std::string(scene) + ".json");
    if (!fs::exists(file)) return "skipped: the main loop's content is not in yet (no content/scenes/" + std::string(scene) + ".json)";
  }
  try {
    std::ifstream in(dir / "scenes" / "build.json");
    const auto list = nlohmann::json::parse(in).at("scenes");
    if (list.size() < 2 || list[0] != "boot" || list[1] != "level")
      return "skipped: content/scenes/build.json does not list boot and level as its first two scenes";
  } catch (const std::exception& e) {
    return std::string("content/scenes/build.json is unreadable: ") + e.what();
  }
  return "";
}

void skip(benchmark::State& state, const std::string& why) {
  // The table reads the message; a comma would split the CSV some readers take.
  std::string text = why;
  std::replace(text.begin(), text.end(), ',', ';');
  state.SkipWithError(text.c_str());
}

void registerAllTypes() { app::registerAllTypes(engine::TypeRegistry::global()); }

ScratchPrefs::ScratchPrefs() {
  static int counter = 0;
  path_ = fs::temp_directory_path() / ("bd-bench-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".json");
  std::error_code ec;
  fs::remove(path_, ec);
}

ScratchPrefs::~ScratchPrefs() {
  std::error_code ec;
  fs::remove(path_, ec);
}

fs::path programPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path().parent_path() / "app" / "brawn-dash";
}

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// No run of ours takes this long; a bot that never finishes its levels must not hang the table.
constexpr double kTimeoutSeconds = 600;

std::string readSome(int fd) {
  std::string out;
  char buf[4096];
  ::lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 && out.size() < 8192) out.append(buf, static_cast<size_t>(n));
  return out;
}

}  // namespace

namespace {

struct Spawned {
  pid_t pid = -1;
  int pipeFd = -1;  // read end of the child's fd 3
  int errFd = -1;   // the child's stderr, an unlinked temporary file
  Clock::time_point t0;
};

// Forks and execs the program with fd 3 on a pipe; with `traced` the child asks to be traced
// before the exec, so it stops there first.
bool spawn(std::vector<std::string> full, bool traced, Spawned& out, ChildResult& result) {
  const fs::path program = programPath();
  if (program.empty() || !fs::exists(program)) {
    result.errorOutput = "the program is not built beside the bench program (" + program.string() + ")";
    return false;
  }
  full.insert(full.begin(), program.string());
  std::vector<char*> argv;
  argv.reserve(full.size() + 1);
  for (std::string& a : full) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.errorOutput = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  char errPath[] = "/tmp/bd-bench-stderr-XXXXXX";
  out.errFd = ::mkstemp(errPath);
  if (out.errFd >= 0) ::unlink(errPath);
  const std::string workDir = contentDir().parent_path().string();

  if (!traced) {
    // posix_spawn rather than fork: its child shares our memory until the exec, so what it costs
    // does not grow with this process (by the time a launch is timed, earlier benchmarks have
    // left it large, and copying its page tables showed up as tens of milliseconds of start-up).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (out.errFd >= 0) posix_spawn_file_actions_adddup2(&actions, out.errFd, 2);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);  // the copy is not close-on-exec
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    out.t0 = Clock::now();
    const int failed = ::posix_spawn(&out.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (failed != 0) {
      result.errorOutput = "cannot start " + program.string() + ": " + std::strerror(failed);
      ::close(pipeFds[0]);
      if (out.errFd >= 0) ::close(out.errFd);
      return false;
    }
    out.pipeFd = pipeFds[0];
    return true;
  }

  out.t0 = Clock::now();
  out.pid = ::fork();
  if (out.pid == 0) {
    // Only async-signal-safe calls from here to exec.
    const int devNull = ::open("/dev/null", O_RDWR);
    ::dup2(devNull, 0);
    ::dup2(devNull, 1);
    if (out.errFd >= 0) ::dup2(out.errFd, 2);
    ::dup2(pipeFds[1], 3);  // dup2 clears close-on-exec on the copy
    if (::chdir(workDir.c_str()) != 0) ::_exit(126);
    if (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(125);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  if (out.pid < 0) {
    result.errorOutput = std::string("fork: ") + std::strerror(errno);
    ::close(pipeFds[0]);
    if (out.errFd >= 0) ::close(out.errFd);
    return false;
  }
  out.pipeFd = pipeFds[0];
  return true;
}

void finish(const Spawned& s, int status, const rusage& ru, ChildResult& result) {
  result.wallSeconds = since(s.t0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.cpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                      static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  if (s.pipeFd >= 0) ::close(s.pipeFd);
  if (s.errFd >= 0) {
    result.errorOutput += readSome(s.errFd);
    ::close(s.errFd);
  }
}

// VmHWM of a live process, in kilobytes, or 0.
long highWaterKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

}  // namespace

ChildResult runProgram(const std::vector<std::string>& args, const TraceWatch& watch) {
  ChildResult result;
  std::vector<std::string> full = args;
  // The pipe serves two ends: the trace when it is watched, and in every case the moment of exit,
  // which its end of file marks exactly, with no polling delay in the timing.
  if (watch.enabled) full.insert(full.end(), {"--trace", "/dev/fd/3"});
  Spawned s;
  if (!spawn(full, false, s, result)) return result;

  std::string pending;
  bool watching = watch.enabled && watch.onLine;
  char buf[65536];
  for (;;) {
    pollfd p{s.pipeFd, POLLIN, 0};
    const double left = kTimeoutSeconds - since(s.t0);
    if (left <= 0) {
      ::kill(s.pid, SIGKILL);
      result.errorOutput = "no end after " + std::to_string(static_cast<int>(kTimeoutSeconds)) + " s; killed. ";
      break;
    }
    const int ready = ::poll(&p, 1, static_cast<int>(std::min(left, 1.0) * 1000) + 1);
    if (ready <= 0) continue;
    const ssize_t n = ::read(s.pipeFd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // every write end is closed: the program has exited
    if (!watching) continue;
    const double at = since(s.t0);
    pending.append(buf, static_cast<size_t>(n));
    size_t start = 0, nl;
    while (watching && (nl = pending.find('\n', start)) != std::string::npos) {
      if (!watch.onLine(at, pending.substr(start, nl - start))) {
        watching = false;
        result.stoppedByUs = true;
        ::kill(s.pid, SIGTERM);
      }
      start = nl + 1;
    }
    pending.erase(0, start);
  }

  int status = 0;
  rusage ru{};
  while (::wait4(s.pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  finish(s, status, ru, result);
  result.maxRssKb = ru.ru_maxrss;  // kilobytes; see runProgramForPeakMemory for what it includes
  return result;
}

ChildResult runProgramForPeakMemory(const std::vector<std::string>& args) {
  ChildResult result;
  Spawned s;
  if (!spawn(args, true, s, result)) return result;
  int status = 0;
  rusage ru{};
  bool optionsSet = false;
  for (;;) {
    const pid_t got = ::wait4(s.pid, &status, __WALL | WNOHANG, &ru);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) {
      if (since(s.t0) > kTimeoutSeconds) {
        ::kill(s.pid, SIGKILL);
        result.errorOutput = "no end after " + std::to_string(static_cast<int>(kTimeoutSeconds)) + " s; killed. ";
      }
      // Only the peak is read here, so a few milliseconds of lag on the exit cost nothing.
      ::usleep(2000);
      continue;
    }
    if (got < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    int deliver = 0;
    if (!optionsSet) {
      // The stop at the exec: from here on, stop once more on the way out, and never outlive us.
      ::ptrace(PTRACE_SETOPTIONS, s.pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
      optionsSet = true;
    } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      // Still whole: its memory is released only after this stop.
      result.maxRssKb = highWaterKb(s.pid);
    } else {
      deliver = WSTOPSIG(status);  // a signal of its own: hand it on
    }
    ::ptrace(PTRACE_CONT, s.pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(deliver)));
  }
  finish(s, status, ru, result);
  if (result.maxRssKb == 0 && result.errorOutput.empty()) result.errorOutput = "the peak could not be read at exit";
  return result;
}

long long traceFrame(const std::string& line) {
  static const char kKey[] = "{\"frame\":";
  if (line.rfind(kKey, 0) != 0) return -1;
  return std::strtoll(line.c_str() + sizeof kKey - 1, nullptr, 10);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace bench
