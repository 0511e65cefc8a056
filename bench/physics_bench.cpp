// Physics: one step of 200 boxes resting on a floor, and the trigger/contact report on its own;
// a step with 200 animated bodies in or out of the simulation; a ground probe ray cast.
#include <benchmark/benchmark.h>

#include <memory>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/physics.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;
constexpr int kBoxes = 200;

// Counts what the report tells it, so the calls are real virtual calls into a component.
struct ContactCounter : Component {
  int64_t calls = 0;
  void contactBegin(const Contact&) override { ++calls; }
  void contactEnd(const Contact&) override { ++calls; }
};

struct BoxScene {
  World world;
  Scene& scene = world.scenes().createScene("bench");
  PhysicsWorld& physics = PhysicsWorld::of(world);
  SceneObject* floor = nullptr;
  std::vector<RigidBody*> bodies;

  // 200 unit boxes in a 20 × 10 grid, each resting on (or, with `dropped`, falling onto) a floor.
  BoxScene(bool withCounters, bool dropped, Vec3 gravity = Vec3(0, -9.81f, 0)) {
    physics.setGravity(gravity);
    floor = &scene.createObject("floor");
    floor->transform().setPosition(Vec3(0, -0.5f, 0));
    floor->addComponent<BoxCollider>().setSize(Vec3(60, 1, 60));
    if (withCounters) floor->addComponent<ContactCounter>();
    for (int i = 0; i < kBoxes; ++i) {
      SceneObject& o = scene.createObject("box");
      o.transform().setPosition(Vec3(float(i % 20) * 1.5f - 15, dropped ? 0.5f + 0.3f * float(i % 7) : 0.5f, float(i / 20) * 1.5f - 7.5f));
      bodies.push_back(&o.addComponent<RigidBody>());
      o.addComponent<BoxCollider>();
      if (withCounters) o.addComponent<ContactCounter>();
    }
  }
  void settle(int steps = 400) {
    for (int i = 0; i < steps; ++i) physics.physicsStage(kStep);
  }
};

void report(benchmark::State& state, const PhysicsWorld& physics) {
  const auto s = physics.stats();
  state.counters["bodies"] = s.bodies;
  state.counters["awake"] = s.awakeBodies;
  state.counters["pairs"] = s.touchingPairs;
}

// The usual case: settled boxes fall asleep, and a step costs what is left around them.
void BM_PhysicsStep_200RestingBoxes_Asleep(benchmark::State& state) {
  BoxScene s(false, true);
  s.settle();
  for (auto _ : state) s.physics.physicsStage(kStep);
  report(state, s.physics);
}
BENCHMARK(BM_PhysicsStep_200RestingBoxes_Asleep)->Unit(benchmark::kMicrosecond);

// The same boxes kept awake: Bullet runs the narrowphase and the solver for all 200 contacts.
void BM_PhysicsStep_200RestingBoxes_Awake(benchmark::State& state) {
  BoxScene s(false, true);
  s.settle();
  for (auto _ : state) {
    for (RigidBody* b : s.bodies) b->wakeUp();
    s.physics.physicsStage(kStep);
  }
  report(state, s.physics);
}
BENCHMARK(BM_PhysicsStep_200RestingBoxes_Awake)->Unit(benchmark::kMicrosecond);

// The report alone, as every step pays it: 200 touching pairs gathered from Bullet's manifolds,
// sorted and compared with the last step's; nothing changed, so nothing is called.
void BM_ContactReport_200Steady(benchmark::State& state) {
  BoxScene s(true, true);
  s.settle();
  for (RigidBody* b : s.bodies) b->wakeUp();
  s.physics.physicsStage(kStep);
  for (auto _ : state) s.physics.reportEvents();
  report(state, s.physics);
}
BENCHMARK(BM_ContactReport_200Steady)->Unit(benchmark::kMicrosecond);

// The report when every pair changes: the floor switched on (200 contacts begin) and off (200
// end), each event told to both sides' components. Only the report is timed.
void BM_ContactReport_200BeginOrEnd(benchmark::State& state) {
  BoxScene s(true, false, Vec3(0));  // weightless, touching the floor: they stay where they are
  s.settle(2);
  auto* floorCollider = s.floor->getComponent<Collider>();
  int64_t events = 0;
  for (auto _ : state) {
    state.PauseTiming();
    floorCollider->setEnabled(!floorCollider->enabled());
    s.physics.syncTransforms();
    s.physics.bullet().stepSimulation(kStep, 0, kStep);
    state.ResumeTiming();
    s.physics.reportEvents();
    events += kBoxes;
  }
  state.counters["events"] = benchmark::Counter(double(events), benchmark::Counter::kIsRate);
  report(state, s.physics);
}
BENCHMARK(BM_ContactReport_200BeginOrEnd)->Unit(benchmark::kMicrosecond);

// Standing enemies' ragdolls: 200 bodies the animation moves every step, kinematic in the world
// (range 1) or out of the simulation (range 0), beside the 200 resting boxes.
void BM_PhysicsStep_200AnimatedBodies(benchmark::State& state) {
  const bool simulated = state.range(0) != 0;
  BoxScene s(false, true);
  std::vector<SceneObject*> bones;
  for (int i = 0; i < kBoxes; ++i) {
    SceneObject& o = s.scene.createObject("bone");
    o.transform().setPosition(Vec3(float(i % 20) * 1.5f - 15, 3, float(i / 20) * 1.5f - 7.5f));
    auto& body = o.addComponent<RigidBody>();
    body.setIsKinematic(true);
    body.setSimulated(simulated);
    bones.push_back(&o);
  }
  s.settle();
  float phase = 0;
  for (auto _ : state) {
    phase += kStep;
    for (SceneObject* o : bones) o->transform().setLocalRotation(glm::angleAxis(phase, Vec3(0, 1, 0)));
    s.physics.physicsStage(kStep);
  }
  report(state, s.physics);
}
BENCHMARK(BM_PhysicsStep_200AnimatedBodies)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The bot's ground probe: a ray straight down onto the floor among the 200 resting boxes.
void BM_Raycast_GroundProbe(benchmark::State& state) {
  BoxScene s(false, true);
  s.settle();
  int i = 0;
  for (auto _ : state) {
    RaycastHit hit;
    const Vec3 from(float(i % 40) * 0.75f - 15, 4, float(i / 40 % 20) * 0.75f - 7.5f);
    benchmark::DoNotOptimize(s.physics.raycast(from, Vec3(0, -1, 0), 10, kAllLayers, hit));
    ++i;
  }
}
BENCHMARK(BM_Raycast_GroundProbe);

}  // namespace
