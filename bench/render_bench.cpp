// Frames drawn offscreen through the OpenGL renderer at 720 × 1280 (under Mesa's software
// rasteriser on a server): the showcase scene, and a synthetic track of 300 static meshes and 30
// skinned characters with and without static batching. Each iteration is one world step (the
// frame's simulation, gathering, sorting and draw submission) plus glFinish, so "Time" is the
// whole frame and "CPU" the main thread's share of it. Counters give draw calls and triangles.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/anim/anim.h"
#include "engine/data/content.h"
#include "engine/data/template.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/offscreen.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "engine/vcam/vcam.h"

namespace {

using namespace engine;

constexpr int kWidth = 720, kHeight = 1280;

OffscreenContext* context(benchmark::State& state) {
  static std::string why;
  static std::unique_ptr<OffscreenContext> ctx = OffscreenContext::tryCreate(kWidth, kHeight, &why);
  if (!ctx) state.SkipWithError(("no offscreen OpenGL context: " + why).c_str());
  return ctx.get();
}

void registerOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& r = TypeRegistry::global();
  content::registerEngineTypes(r);
  registerVcamTypes(r);
  registerRenderTypes(r);
  registerUiTypes(r);
  registerAnimTypes(r);
  content::setRoot(std::filesystem::path(BD_SOURCE_DIR) / "content");
}

// Takes every item and draws nothing: what the engine's side of a frame costs, without the
// software rasteriser (whose vertex stage runs on the calling thread and would count as ours).
class SubmitOnly final : public Renderer {
 public:
  void beginFrame(const FrameSetup&) override {}
  void draw(const DrawItem& item) override { benchmark::DoNotOptimize(item.indexCount); }
  void drawUi(const ui::UiDrawList& list) override { benchmark::DoNotOptimize(list.indices().size()); }
  void endFrame() override {}
};

void runFrames(benchmark::State& state, World& world) {
  RenderSystem& rs = RenderSystem::of(world);
  auto* gl = dynamic_cast<GlRenderer*>(&rs.renderer());
  for (int i = 0; i < 5; ++i) world.step(1.0 / 60.0);  // uploads and first frames out of the way
  if (gl) gl->finish();
  for (auto _ : state) {
    world.step(1.0 / 60.0);
    if (gl) gl->finish();
  }
  state.counters["draw_calls"] = rs.lastFrameStats().drawCalls;
  state.counters["triangles"] = rs.lastFrameStats().triangles;
}

void BM_Showcase(benchmark::State& state) {
  OffscreenContext* ctx = context(state);
  if (!ctx) return;
  registerOnce();
  World world;
  ctx->attach(world);
  auto list = content::SceneList::load();
  world.scenes().setSource(list);
  world.scenes().loadNow(list->indexOf("showcase"));
  runFrames(state, world);
  world.scenes().unloadNow(*world.scenes().activeScene());
}
BENCHMARK(BM_Showcase)->Unit(benchmark::kMillisecond);

// A runner's track: a strip of pieces, rails, props and posts in four materials, with a crowd of
// characters on it.
void BM_SyntheticTrack(benchmark::State& state) {
  OffscreenContext* ctx = context(state);
  if (!ctx) return;
  registerOnce();
  const bool batched = state.range(0) != 0;
  const int characters = static_cast<int>(state.range(1));
  const bool submitOnly = state.range(2) != 0;
  World world;
  ctx->attach(world);
  if (submitOnly) RenderSystem::of(world).setRenderer(std::make_unique<SubmitOnly>());
  Scene& scene = world.scenes().createScene("track");
  world.scenes().setActiveScene(scene);

  SceneObject& cam = scene.createObject("Main Camera");
  cam.setTag("MainCamera");
  auto& camera = cam.addComponent<Camera>();
  camera.farClip = 300;
  cam.transform().setPosition({0, 4, -8});
  cam.transform().setEulerAngles({18, 0, 0});
  scene.createObject("Sun").addComponent<DirectionalLight>().transform().setEulerAngles({50, -30, 0});

  static Material materials[4];
  const Color palette[4] = {Color::hex(0xff6fa8), Color::hex(0xffe066), Color::hex(0x7ed957), Color::hex(0xffffff)};
  for (int i = 0; i < 4; ++i) materials[i].color = palette[i];
  SceneObject& track = scene.createObject("Track");
  const MeshPtr shapes[4] = {primitives::box({3, 0.2f, 2}), primitives::box({0.2f, 0.6f, 2}), primitives::sphere(0.4f, 12, 8),
                             primitives::cylinder(0.12f, 1.0f, 8)};
  for (int i = 0; i < 300; ++i) {
    SceneObject& piece = scene.createObject("Piece", &track.transform());
    piece.setStatic(true);
    const int kind = i % 4;
    const float z = static_cast<float>(i / 4) * 2.0f;
    const float x = kind == 0 ? 0.0f : (kind == 1 ? -1.6f : (kind == 2 ? 1.2f : 1.7f));
    piece.transform().setPosition({x, kind == 0 ? -0.1f : 0.3f, z});
    auto& r = piece.addComponent<MeshRenderer>();
    r.mesh = shapes[kind];
    r.setMaterial(&materials[(i / 4 + kind) % 4]);
  }
  const Template& figure = Template::get("showcase_figure");
  for (int i = 0; i < characters; ++i) {
    const float z = 2.0f + static_cast<float>(i / 3) * 5.0f;
    const float x = static_cast<float>(i % 3 - 1) * 1.0f;
    figure.instantiate(nullptr, {x, 0, z}, Quat(1, 0, 0, 0));
  }
  if (batched) StaticBatching::combine(track);
  runFrames(state, world);
  world.scenes().unloadNow(scene);
}
// Without the characters too, to show what the static part alone costs.
// The last argument swaps the GL renderer for one that only takes the items.
BENCHMARK(BM_SyntheticTrack)
    ->ArgsProduct({{0, 1}, {30, 0}, {0, 1}})
    ->ArgNames({"batched", "characters", "submit_only"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
