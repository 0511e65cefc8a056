// A restart on the game's own content: the level scene unloaded, loaded again beside the boot
// scene and its track built by the set-level raise, at level 1 (where every player starts) and at
// level 10 (the longest track a ten-level run meets). The game spreads these over the loader's
// frames behind its loading screen; here they run back to back, so the figure is their work and
// none of the frames between. The first frame after the build (first-frame hooks, ragdolls put to
// sleep, the first physics step) is a counter of its own, as it is not part of the restart itself.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_support.h"
#include "engine/scene/scene.h"
#include "game_session.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_LevelRestart(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  bench::GameSession s;
  if (!s.boot()) return bench::skip(state, s.error());
  // A player's restart finds the level's templates already read: one untimed round fills the cache.
  s.unloadLevel();
  s.loadLevel(level);
  s.buildLevel();
  s.world().step(1.0 / 60.0);
  s.takeLevelsGenerated();

  double unload = 0, load = 0, build = 0, firstFrame = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    s.unloadLevel();
    const auto t1 = Clock::now();
    s.loadLevel(level);
    const auto t2 = Clock::now();
    s.buildLevel();
    const auto t3 = Clock::now();
    s.world().step(1.0 / 60.0);
    const auto t4 = Clock::now();
    state.SetIterationTime(seconds(t0, t3));
    unload += seconds(t0, t1);
    load += seconds(t1, t2);
    build += seconds(t2, t3);
    firstFrame += seconds(t3, t4);
  }
  if (s.takeLevelsGenerated() != static_cast<int>(state.iterations())) return bench::skip(state, "a restart did not build its level");
  const double n = static_cast<double>(state.iterations());
  state.counters["unload_ms"] = unload * 1e3 / n;
  state.counters["load_ms"] = load * 1e3 / n;
  state.counters["build_ms"] = build * 1e3 / n;
  state.counters["first_frame_ms"] = firstFrame * 1e3 / n;
  state.counters["objects"] = static_cast<double>(s.levelScene() ? s.levelScene()->objectCount() : 0);
}
BENCHMARK(BM_LevelRestart)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
