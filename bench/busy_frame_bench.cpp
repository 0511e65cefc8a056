// One rendered frame of a busy level at 720 × 1280: the game's level 10 (its longest track) after
// the tap to start, the runner a second and a half down the track with gates, enemies and their
// labels ahead, drawn offscreen through the OpenGL renderer under Mesa's software rasteriser. Each
// iteration is one world step (the whole frame: simulation, animation, gathering, sorting and
// submission) plus glFinish. "CPU" is the main thread's time: it includes the rasteriser's vertex
// stage, which runs on the calling thread; the rasteriser's own threads are in cpu_all_threads_ms.
// With the submit-only renderer the items are taken and dropped, which leaves the engine's share.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <string>

#include "bench_support.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_system.h"
#include "game_session.h"

namespace {

using namespace engine;

constexpr int kWidth = 720, kHeight = 1280;
constexpr int kLevel = 10;
constexpr int kRunInFrames = 90;
// Five seconds of play: enough frames for a steady figure, few enough that the run stays on the
// busy stretch of track.
constexpr int kFrames = 300;

class SubmitOnly final : public Renderer {
 public:
  void beginFrame(const FrameSetup&) override {}
  void draw(const DrawItem& item) override { benchmark::DoNotOptimize(item.indexCount); }
  void drawUi(const ui::UiDrawList& list) override { benchmark::DoNotOptimize(list.indices().size()); }
  void endFrame() override {}
};

double processCpuSeconds() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

void BM_BusyLevelFrame(benchmark::State& state) {
  const bool submitOnly = state.range(0) != 0;
  if (const std::string missing = bench::mainLoopContentMissing(); !missing.empty()) return bench::skip(state, missing);
  static std::string why;
  static std::unique_ptr<OffscreenContext> ctx = OffscreenContext::tryCreate(kWidth, kHeight, &why);
  if (!ctx) return bench::skip(state, "no offscreen OpenGL context: " + why);
  ctx->makeCurrent();

  bench::GameSession s(ctx.get());
  if (!s.boot()) return bench::skip(state, s.error());
  World& world = s.world();
  RenderSystem& rs = RenderSystem::of(world);
  if (submitOnly) rs.setRenderer(std::make_unique<SubmitOnly>());
  auto* gl = dynamic_cast<GlRenderer*>(&rs.renderer());
  s.unloadLevel();
  s.loadLevel(kLevel);
  s.buildLevel();
  world.step(1.0 / 60.0);
  s.tapToStart();
  for (int i = 0; i < kRunInFrames; ++i) world.step(1.0 / 60.0);  // uploads, first frames, the run under way
  if (gl) gl->finish();

  const double cpu0 = processCpuSeconds();
  int64_t draws = 0, triangles = 0;
  for (auto _ : state) {
    world.step(1.0 / 60.0);
    if (gl) gl->finish();
    draws += rs.lastFrameStats().drawCalls;
    triangles += rs.lastFrameStats().triangles;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_all_threads_ms"] = (processCpuSeconds() - cpu0) * 1e3 / n;
  state.counters["draw_calls"] = static_cast<double>(draws) / n;
  state.counters["triangles"] = static_cast<double>(triangles) / n;
}
BENCHMARK(BM_BusyLevelFrame)->ArgName("submit_only")->Arg(0)->Arg(1)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace
