// The whole program, run as a player's device runs it: the real binary built beside this one,
// started as a child process, headless, on a fresh preferences file and a fixed seed.
//
// - Start to the first interactive frame: from just before the fork (so exec, dynamic linking and
//   static initialisation count, as they do on a phone) to the set-level build's completion,
//   which the program reports on its trace, read through a pipe as each line is written. That
//   raise ends the frame that built the track; the next frame's input stage takes the tap.
//   Tracing costs the few dozen lines written before it.
// - A level with autoplay: level 1 from boot to the bot's win. Its frames are counted once from
//   the trace; the timed runs go untraced, and the start-up (a run stopped at the frame that built
//   the level) is taken off, so the figure is the simulation alone.
// - Peak memory: the kernel's high-water mark of the child's resident set, from wait4, over ten
//   levels of autoplay.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"

namespace {

// Enough for a steady median while keeping the table's sitting short.
constexpr int kStartRuns = 9;
constexpr int kLevelRuns = 5;
constexpr double kFps = 60;

std::vector<std::string> headless(const bench::ScratchPrefs& prefs, std::vector<std::string> more) {
  std::vector<std::string> args = {"--headless", "--seed", "1", "--prefs", prefs.path().string()};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// True (with the benchmark marked) when the run failed.
bool failed(benchmark::State& state, const bench::ChildResult& r, const char* what) {
  if (r.status == 0 || r.stoppedByUs) return false;
  const std::string said = firstLine(r.errorOutput);
  bench::skip(state, std::string(what) + " exited with status " + std::to_string(r.status) + (said.empty() ? "" : ": " + said));
  return true;
}

bool isLevelGenerated(const std::string& line) { return line.find(R"("kind":"raise","name":"LevelGenerated")") != std::string::npos; }
bool isNextLevel(const std::string& line) { return line.find(R"("kind":"raise","name":"NextLevel")") != std::string::npos; }

// Runs once to the first built level; the seconds since the fork, and its frame, or -1.
struct StartRun {
  double seconds = -1;
  long long frame = -1;
  bench::ChildResult result;
};
StartRun startOnce() {
  StartRun run;
  bench::ScratchPrefs prefs;
  bench::TraceWatch watch;
  watch.enabled = true;
  watch.onLine = [&run](double at, const std::string& line) {
    if (!isLevelGenerated(line)) return true;
    run.seconds = at;
    run.frame = bench::traceFrame(line);
    return false;
  };
  // The frame cap only ends a run whose content never builds a level.
  run.result = bench::runProgram(headless(prefs, {"--frames", "3600"}), watch);
  return run;
}

void BM_ProgramStartToInteractive(benchmark::State& state) {
  if (const std::string missing = bench::mainLoopContentMissing(); !missing.empty()) return bench::skip(state, missing);
  startOnce();  // the binary and the content into the page cache, as on any launch but the first after boot
  std::vector<double> samples;
  long long frame = -1;
  for (auto _ : state) {
    const StartRun run = startOnce();
    if (failed(state, run.result, "the program")) return;
    if (run.seconds < 0) return bench::skip(state, "the program ran without building a level (no LevelGenerated raise on its trace)");
    state.SetIterationTime(run.seconds);
    samples.push_back(run.seconds * 1e3);
    frame = run.frame;
  }
  state.counters["median_ms"] = bench::median(samples);
  state.counters["frame"] = static_cast<double>(frame);
}
BENCHMARK(BM_ProgramStartToInteractive)->Iterations(kStartRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AutoplayLevel(benchmark::State& state) {
  if (const std::string missing = bench::mainLoopContentMissing(); !missing.empty()) return bench::skip(state, missing);
  // The frames of the level, counted from a traced run; seeded runs repeat exactly.
  long long built = -1, won = -1;
  {
    bench::ScratchPrefs prefs;
    bench::TraceWatch watch;
    watch.enabled = true;
    watch.onLine = [&](double, const std::string& line) {
      if (built < 0 && isLevelGenerated(line)) built = bench::traceFrame(line);
      if (won < 0 && isNextLevel(line)) won = bench::traceFrame(line);
      return true;
    };
    const bench::ChildResult r = bench::runProgram(headless(prefs, {"--autoplay", "--levels", "1"}), watch);
    if (failed(state, r, "the autoplay run")) return;
    if (built < 0 || won <= built) return bench::skip(state, "the autoplay run ended without building and winning a level");
  }
  std::vector<double> whole, start;
  for (auto _ : state) {
    for (int i = 0; i < kLevelRuns; ++i) {
      bench::ScratchPrefs a, b;
      const bench::ChildResult full = bench::runProgram(headless(a, {"--autoplay", "--levels", "1"}));
      const bench::ChildResult upTo = bench::runProgram(headless(b, {"--autoplay", "--frames", std::to_string(built)}));
      if (failed(state, full, "the autoplay run") || failed(state, upTo, "the start-up run")) return;
      whole.push_back(full.wallSeconds);
      start.push_back(upTo.wallSeconds);
    }
    const double simulated = bench::median(whole) - bench::median(start);
    state.SetIterationTime(simulated);
  }
  const double frames = static_cast<double>(won - built);
  const double wall = bench::median(whole) - bench::median(start);
  state.counters["frames"] = frames;
  state.counters["game_seconds"] = frames / kFps;
  state.counters["sim_fps"] = frames / wall;
  state.counters["realtime_ratio"] = frames / kFps / wall;
  state.counters["us_per_frame"] = wall / frames * 1e6;
  state.counters["whole_run_ms"] = bench::median(whole) * 1e3;
}
BENCHMARK(BM_AutoplayLevel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TenLevelsPeakMemory(benchmark::State& state) {
  if (const std::string missing = bench::mainLoopContentMissing(); !missing.empty()) return bench::skip(state, missing);
  long maxRss = 0;
  double cpu = 0;
  for (auto _ : state) {
    bench::ScratchPrefs prefs;
    const bench::ChildResult r = bench::runProgramForPeakMemory(headless(prefs, {"--autoplay", "--levels", "10"}));
    if (failed(state, r, "the ten-level run")) return;
    state.SetIterationTime(r.wallSeconds);
    maxRss = r.maxRssKb;
    cpu = r.cpuSeconds;
  }
  state.counters["max_rss_mb"] = static_cast<double>(maxRss) / 1024.0;
  state.counters["cpu_s"] = cpu;
}
BENCHMARK(BM_TenLevelsPeakMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
