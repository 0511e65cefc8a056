#pragma once
// What the game-level benchmarks share: where the content is, whether the main loop's content is
// there yet, every game type registered, a throwaway preferences file, and the program started as
// a child process with its peak memory read back from the kernel.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// The content folder the benchmarks measure: content/ of the source tree, or BD_BENCH_CONTENT
// (a folder named content, such as a scratch copy made by a content generator).
std::filesystem::path contentDir();

// "" when the main loop's boot and level scenes are there; otherwise why the benchmark that needs
// them cannot run yet, worded for the table.
std::string mainLoopContentMissing();

// Marks the benchmark skipped with `why`; the table prints the message in place of a figure.
void skip(benchmark::State& state, const std::string& why);

// Every engine and game type, as the program registers them; once per process.
void registerAllTypes();

// A preferences file of its own, removed afterwards, so no run reads or writes a player's progress.
class ScratchPrefs {
 public:
  ScratchPrefs();
  ~ScratchPrefs();
  ScratchPrefs(const ScratchPrefs&) = delete;
  ScratchPrefs& operator=(const ScratchPrefs&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The program binary built beside this one (build/<dir>/app/brawn-dash).
std::filesystem::path programPath();

// One run of the program, its arguments given after the program name. It runs with the content's
// parent folder as its working directory, so it plays the content measured here. With `traceFd`
// set the trace goes to a pipe and `onTraceLine` sees each line as it arrives, with the seconds
// since just before the fork; returning false stops the run (SIGTERM, which the program handles
// as a clean stop).
struct ChildResult {
  int status = -1;          // the exit status, or 128 + signal
  double wallSeconds = 0;   // from just before the fork to the reaped exit
  double cpuSeconds = 0;    // user + system of the child
  long maxRssKb = 0;        // the child's peak resident set, from wait4's rusage
  std::string errorOutput;  // what it wrote on stderr, for messages
  bool stoppedByUs = false;
};
struct TraceWatch {
  bool enabled = false;
  // (seconds since the fork, the line without its newline) -> keep going?
  std::function<bool(double, const std::string&)> onLine;
};
ChildResult runProgram(const std::vector<std::string>& args, const TraceWatch& watch = {});

// The same, untraced, with maxRssKb the program's own peak: its address space's high-water mark
// (VmHWM), read while it stops on its way out. wait4's figure will not do here: Linux carries the
// peak of the forking process (this one, with its GL context) across the exec.
ChildResult runProgramForPeakMemory(const std::vector<std::string>& args);

// The frame number of a trace line, or -1.
long long traceFrame(const std::string& line);

// The median of a handful of samples.
double median(std::vector<double> v);

}  // namespace bench
