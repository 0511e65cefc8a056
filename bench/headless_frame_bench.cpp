// Frames of a level in play, headless, in process and without the bot: the game's level 1 after
// the tap to start, the runner going straight down the track through gates and fights for ten
// seconds of play. Each iteration is one world step at 60 Hz. This is what the program's headless
// autoplay figure costs less the bot (which plans its steering by simulating paths a few times a
// second), and it counts the frame's allocations, which the engine's own per-frame path should not
// add to.
#include <benchmark/benchmark.h>

#include "alloc_count.h"
#include "bench_support.h"
#include "game_session.h"

namespace {

constexpr int kLevel = 1;
constexpr int kRunInFrames = 30;
constexpr int kFrames = 600;

void BM_HeadlessLevelFrame(benchmark::State& state) {
  bench::GameSession s;
  if (!s.boot()) return bench::skip(state, s.error());
  s.unloadLevel();
  s.loadLevel(kLevel);
  s.buildLevel();
  s.world().step(1.0 / 60.0);
  s.tapToStart();
  for (int i = 0; i < kRunInFrames; ++i) s.world().step(1.0 / 60.0);

  const uint64_t before = bench::allocations();
  for (auto _ : state) s.world().step(1.0 / 60.0);
  const double n = static_cast<double>(state.iterations());
  state.counters["allocs_per_frame"] = static_cast<double>(bench::allocations() - before) / n;
  state.counters["realtime_ratio"] = benchmark::Counter(n / 60.0, benchmark::Counter::kIsRate);  // seconds of play per second of CPU
}
BENCHMARK(BM_HeadlessLevelFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
