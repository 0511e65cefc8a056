// A crowd of skinned characters, as a busy level has them: each frame every Animator runs its
// state machine and writes its pose, then every mesh is blended and skinned on the CPU.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/data/registry.h"
#include "engine/scene/world.h"

namespace {

using namespace engine;

// Times a crowd of 100 animated characters in three ways: the whole frame, the world step alone
// and the CPU skinning alone. Each benchmark builds its own Crowd before its timed loop, so making
// the skeleton, mesh, clips and scene is not measured. In the full frame, drive() sets the
// Animators' Speed first, the world step then runs them, and skinAll() skins every mesh last. All
// characters share one skeleton, one mesh and one controller, while bone objects and output
// buffers are per character.
constexpr int kCharacters = 100;
constexpr int kBones = 20;
constexpr int kRings = 25;
constexpr int kSegments = 20;  // kRings * kSegments = 500 vertices

// Receives the footstep events, so they cost what a real receiver costs.
struct Footsteps : Component {
  int steps = 0;
  void Step() { ++steps; }
};

// The bones form a binary tree: bones 5 and 6 both hang from bone 2. A parent's index is lower
// than its child's, which the loop below and Crowd's constructor both rely on to find the parent
// already made.
std::shared_ptr<Skeleton> makeSkeleton() {
  auto s = std::make_shared<Skeleton>();
  std::vector<Mat4> world(kBones);
  for (int i = 0; i < kBones; ++i) {
    Bone b;
    b.name = "Bone" + std::to_string(i);
    b.parent = i == 0 ? -1 : (i - 1) / 2;
    b.bindPose.position = i == 0 ? Vec3(0, 1, 0) : Vec3(i % 2 ? 0.1f : -0.1f, 0.15f, 0);
    world[static_cast<size_t>(i)] = (b.parent < 0 ? Mat4(1.0f) : world[static_cast<size_t>(b.parent)]) * b.bindPose.matrix();
    // Undoes the bone's accumulated bind transform, so a vertex in mesh space can be moved into
    // the bone's own space.
    b.inverseBind = glm::inverse(world[static_cast<size_t>(i)]);
    s->bones.push_back(std::move(b));
  }
  return s;
}

// An open tube of radius 0.2, from y 0.5 up to 1.94, with 24 * 20 * 2 = 960 triangles.
std::shared_ptr<SkinnedMesh> makeMesh() {
  auto m = std::make_shared<SkinnedMesh>();
  for (int r = 0; r < kRings; ++r)
    for (int s = 0; s < kSegments; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / kSegments;
      const Vec3 dir(std::cos(a), 0, std::sin(a));
      m->positions.push_back(dir * 0.2f + Vec3(0, 0.5f + 0.06f * static_cast<float>(r), 0));
      m->normals.push_back(dir);
      // Spreads the vertices over all the bones: ring 3, segment 15 gives 27 % 20 = 7, then joints
      // 8 and 14. The fourth joint has weight 0, and the other three weights add up to 1.
      const uint16_t j0 = static_cast<uint16_t>((r * 4 + s) % kBones);
      const uint16_t j1 = static_cast<uint16_t>((j0 + 1) % kBones);
      const uint16_t j2 = static_cast<uint16_t>((j0 + 7) % kBones);
      m->joints.push_back({j0, j1, j2, 0});
      m->weights.push_back(Vec4(0.6f, 0.3f, 0.1f, 0));
    }
  for (int r = 0; r + 1 < kRings; ++r)
    for (int s = 0; s < kSegments; ++s) {
      // The modulo closes the ring: segment 19 joins back to segment 0 instead of running into the
      // next ring.
      const uint32_t a = static_cast<uint32_t>(r * kSegments + s), b = static_cast<uint32_t>(r * kSegments + (s + 1) % kSegments);
      m->indices.insert(m->indices.end(), {a, b, a + kSegments, b, b + kSegments, a + kSegments});
    }
  // The order matters: skinAll() sets the weights by index, 0 for Squash and 1 for Flex. Each
  // shape needs one delta per vertex.
  for (int k = 0; k < 2; ++k) {
    BlendShape shape;
    shape.name = k ? "Flex" : "Squash";
    for (const Vec3& n : m->normals) {
      shape.positionDeltas.push_back(n * (k ? 0.05f : -0.03f));
      shape.normalDeltas.push_back(Vec3(0, k ? 0.1f : -0.1f, 0));
    }
    m->blendShapes.push_back(std::move(shape));
  }
  return m;
}

// The phase is in whole cycles, so 0.5 swings the bones opposite to 0. Nine keys run from 0 to 1,
// and the first and last agree, so the loop has no jump.
std::shared_ptr<AnimationClip> makeClip(const char* name, float phase) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = name;
  clip->loop = true;
  for (int b = 0; b < kBones; ++b) {
    BoneTrack t;
    t.bone = "Bone" + std::to_string(b);
    for (int k = 0; k <= 8; ++k) {
      const float time = static_cast<float>(k) / 8;
      t.rotations.times.push_back(time);
      t.rotations.values.push_back(eulerDegrees(30 * std::sin(2 * kPi * (time + phase) + static_cast<float>(b)), 0, 10));
    }
    t.positions.times = {0, 1};
    t.positions.values = {Vec3(0, 0.15f, 0), Vec3(0, 0.15f, 0)};
    clip->tracks.push_back(std::move(t));
  }
  clip->fitLength();
  // The event name must match the "Step" operation that Crowd registers for Footsteps.
  clip->addEvent({0.25f, "Step", {}});
  clip->addEvent({0.75f, "Step", {}});
  return clip;
}

struct Crowd {
  AnimatorController controller;  // outlives the world whose Animators use it
  World world;
  std::vector<Animator*> animators;
  std::vector<SkinnedMeshRenderer*> renderers;
  std::vector<std::vector<Vec3>> positions, normals;
  // Drives both the punches and the blend weights, so a loop that skips drive() has to advance it
  // itself.
  int frame = 0;

  Crowd() {
    // The registry is global but a Crowd is built many times; the static makes the registration
    // happen once.
    static const bool registered = [] {
      TypeRegistry::global().component<Footsteps>("BenchFootsteps").op("Step", &Footsteps::Step);
      return true;
    }();
    (void)registered;
    controller.addParameter("Speed", ParameterType::Float);
    controller.addState({.name = "Run", .clip = makeClip("Run", 0), .loop = true});
    controller.addState({.name = "Punch", .clip = makeClip("Punch", 0.5f), .loop = true});
    controller.addTransition({.from = "Run", .to = "Punch", .conditions = {TransitionCondition::greater("Speed", 0.5f)}, .duration = 0.1f});
    // Needs no parameter, so a punch returns to Run by itself after Speed has dropped back to 0.
    controller.addTransition({.from = "Punch", .to = "Run", .hasExitTime = true, .exitTime = 0.9f, .duration = 0.1f});

    const auto skeleton = makeSkeleton();
    const auto mesh = makeMesh();
    Scene& scene = world.scenes().createScene("crowd");
    for (int c = 0; c < kCharacters; ++c) {
      SceneObject& root = scene.createObject("Character" + std::to_string(c));
      // A grid ten wide: character 37 stands at x 7, z 3.
      root.transform().setLocalPosition(Vec3(static_cast<float>(c % 10), 0, static_cast<float>(c / 10)));
      std::vector<Transform*> bones;
      for (const Bone& b : skeleton->bones) {
        SceneObject& o = scene.createObject(b.name, b.parent < 0 ? &root.transform() : bones[static_cast<size_t>(b.parent)]);
        o.transform().setLocalPosition(b.bindPose.position);
        bones.push_back(&o.transform());
      }
      SceneObject& body = scene.createObject("Body", &root.transform());
      auto& r = body.addComponent<SkinnedMeshRenderer>();
      r.setMesh(mesh);
      r.bindBones(skeleton, root.transform());
      renderers.push_back(&r);
      root.addComponent<Footsteps>();
      auto& a = root.addComponent<Animator>();
      a.controller = &controller;
      // Start offsets from 0 to 0.99 keep the characters out of step, which spreads their footstep
      // events over the frames.
      a.play("Run", static_cast<float>(c) / kCharacters);
      animators.push_back(&a);
    }
    positions.resize(kCharacters);
    normals.resize(kCharacters);
    world.step(1.0 / 60);  // binds the bones; the first frame is not what a level pays every frame
  }

  // Call before the world step. Speed is 1 for a single frame in every 90 per character, so one or
  // two characters are triggered each frame: at frame 85, characters 5 and 95.
  void drive() {
    ++frame;
    // Now and then a character punches, so transitions and cross-fades are part of the cost.
    for (int c = 0; c < kCharacters; ++c) animators[static_cast<size_t>(c)]->setFloat("Speed", (frame + c) % 90 == 0 ? 1.0f : 0.0f);
  }
  void skinAll() {
    for (size_t c = 0; c < renderers.size(); ++c) {
      // The weight runs from 0 to 99 and wraps, so it differs from the previous frame's: at frame
      // 250 character 70 gets 320 % 100 = 20.
      renderers[c]->setBlendShapeWeight(0, static_cast<float>((frame + static_cast<int>(c)) % 100));
      renderers[c]->setBlendShapeWeight(1, 50);
      renderers[c]->skin(positions[c], normals[c]);
    }
  }
};

void BM_CrowdFrame(benchmark::State& state) {
  Crowd crowd;
  for (auto _ : state) {
    crowd.drive();
    crowd.world.step(1.0 / 60);
    crowd.skinAll();
    benchmark::DoNotOptimize(crowd.positions.back().data());
  }
  // Counts characters rather than frames, so the reported rate is characters per second.
  state.SetItemsProcessed(state.iterations() * kCharacters);
  state.counters["characters"] = kCharacters;
}
BENCHMARK(BM_CrowdFrame)->Unit(benchmark::kMicrosecond);

void BM_CrowdStateMachinesAndPoses(benchmark::State& state) {
  Crowd crowd;
  for (auto _ : state) {
    crowd.drive();
    crowd.world.step(1.0 / 60);
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_CrowdStateMachinesAndPoses)->Unit(benchmark::kMicrosecond);

// The world is not stepped here, so the pose stays as the constructor's step left it and only the
// blend weights change.
void BM_CrowdCpuSkinning(benchmark::State& state) {
  Crowd crowd;
  for (auto _ : state) {
    ++crowd.frame;
    crowd.skinAll();
    benchmark::DoNotOptimize(crowd.positions.back().data());
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_CrowdCpuSkinning)->Unit(benchmark::kMicrosecond);

}  // namespace
