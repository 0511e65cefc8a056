// The process-wide timers and tweens: one frame of each service's routine with 10 to 10 000 live
// entries. Each iteration is one world frame in a world that holds nothing else, so the time is
// the routine's pass plus a frame's fixed cost (a few hundred nanoseconds). The callbacks are
// what the game's are: wrapped with WhileAlive on a component, so each call checks its handle.
// Entries run far longer than the benchmark, so none leaves and the count holds.
#include <benchmark/benchmark.h>

#include <string>

#include "alloc_count.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "game/core/game_timer.h"
#include "game/core/tween.h"
#include "game/core/while_alive.h"

namespace {

using namespace engine;

constexpr double kFrame = 1.0 / 60.0;
constexpr float kForever = 1e5f;  // seconds

struct Receiver : Component {
  double sum = 0;
  int64_t ticks = 0;
};

struct ServiceWorld {
  World world;
  Receiver* receiver;
  ServiceWorld() { receiver = &world.scenes().createScene("bench").createObject("Receiver").addComponent<Receiver>(); }
};

void finish(benchmark::State& state, const Receiver& r, int64_t perPass, uint64_t allocations) {
  state.SetItemsProcessed(state.iterations() * perPass);
  state.counters["allocs_per_pass"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["entries"] = static_cast<double>(perPass);
  state.counters["ns_per_entry"] =
      benchmark::Counter(static_cast<double>(perPass), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(r.sum);
}

void BM_TimerPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ServiceWorld s;
  for (int i = 0; i < n; ++i) {
    // Names repeat, as the game's do (one per kind of wait), and fit the short-string buffer as
    // the game's ("Coyote Time") do.
    Quellan::GameTimer::CreateTimer("Bench Timer " + std::to_string(i % 64), kForever + static_cast<float>(i), {},
                                    Quellan::WhileAlive(s.receiver,
                                                        [](Receiver& r, const Quellan::TickInfo& t) {
                                                          r.sum += t.DeltaTime;
                                                          ++r.ticks;
                                                        }),
                                    {}, i % 2 == 0);
  }
  s.world.step(kFrame);  // the timers created after the first join here
  const int64_t before = s.receiver->ticks;
  const uint64_t allocations = bench::allocations();
  for (auto _ : state) s.world.step(kFrame);
  if (s.receiver->ticks - before != state.iterations() * n) state.SkipWithError("a pass did not tick every timer");
  finish(state, *s.receiver, n, bench::allocations() - allocations);
}
BENCHMARK(BM_TimerPass)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond);

void BM_TweenPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ServiceWorld s;
  for (int i = 0; i < n; ++i) {
    if (i % 4 == 3) {
      // A colour fade now and then, as the notices have.
      Quellan::Tween::Lerp(Vec4(1, 1, 1, 0), Vec4(1, 1, 1, 1), kForever,
                           Quellan::WhileAlive(s.receiver, [](Receiver& r, const Vec4& c) { r.sum += c.a; }));
    } else {
      Quellan::Tween::Lerp(0.0f, 1.0f, kForever, Quellan::WhileAlive(s.receiver, [](Receiver& r, float v) { r.sum += v; }));
    }
  }
  s.world.step(kFrame);
  const uint64_t allocations = bench::allocations();
  for (auto _ : state) s.world.step(kFrame);
  finish(state, *s.receiver, n, bench::allocations() - allocations);
}
BENCHMARK(BM_TweenPass)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond);

}  // namespace
