// What lies outside the camera's view is not handed to the renderer: mesh renderers, the members
// of a static batch, particle emitters and blob shadows, each by its world bounds.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "render_fixture.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::RecordedView;
using engine::testing::RecordingRenderer;
using engine::testing::TestWorld;

namespace {

// The camera at z = -10 looks along +z; the view is a few units wide at z = 10.
struct CullWorld : TestWorld {
  RecordedView view{*this, {0, 2, -10}};
  RecordingRenderer* rec = view.rec;
  SceneObject* camera = view.camera;
  SceneObject& box(const std::string& name, Vec3 at, Vec3 scale = Vec3(1.0f)) {
    SceneObject& o = make(name);
    o.transform().setPosition(at);
    o.transform().setLocalScale(scale);
    o.addComponent<MeshRenderer>().mesh = primitives::box();
    return o;
  }
  std::vector<std::string> drawn() const {
    std::vector<std::string> out;
    for (const auto& e : rec->entries) out.push_back(e.what);
    return out;
  }
};

TEST(Culling, OnlyRenderersWhoseWorldBoundsMeetTheViewAreSubmitted) {
  CullWorld w;
  w.box("Ahead", {0, 2, 10});
  w.box("Behind", {0, 2, -30});
  w.box("FarLeft", {-200, 2, 10});
  w.box("BeyondFar", {0, 2, 5000});  // the far plane is a thousand units out
  // Its centre is far outside the view, its left end well inside: the bounds, not the centre, count.
  w.box("Straddling", {101, 2, 10}, {200, 1, 1});
  // The mesh is a unit box; the scale makes it reach into view from behind the camera.
  w.box("LongFromBehind", {0, 2, -30}, {1, 1, 50});
  w.frame();
  EXPECT_THAT(w.drawn(), ::testing::UnorderedElementsAre("Ahead", "Straddling", "LongFromBehind"));
}

TEST(Culling, BatchMembersOutOfViewSplitTheBatchIntoTheRunInView) {
  CullWorld w;
  Material stone;
  SceneObject& track = w.make("Track");
  std::vector<SceneObject*> pieces;
  // Along the track from well behind the camera to ahead of it.
  for (int i = 0; i < 10; ++i) {
    SceneObject& p = w.box("Piece" + std::to_string(i), {0, 0, -60.0f + 10.0f * static_cast<float>(i)});
    p.getComponent<MeshRenderer>()->setMaterial(&stone);
    pieces.push_back(&p);
  }
  ASSERT_EQ(StaticBatching::combine(pieces, track), 1);
  w.frame();
  // Pieces 6 to 9 (z = 0 to 30) are ahead of the camera; 0 to 4 are behind it, and the one at
  // z = -10 sits beside the camera, below the view.
  ASSERT_EQ(w.rec->entries.size(), 1u);
  EXPECT_EQ(w.rec->entries[0].what, "batch");
  EXPECT_EQ(w.rec->entries[0].indexCount, 4u * 36u);

  // Turned round, the camera sees the other end.
  w.camera->transform().setRotation(eulerDegrees({0, 180, 0}));
  w.frame();
  ASSERT_EQ(w.rec->entries.size(), 1u);
  EXPECT_EQ(w.rec->entries[0].indexCount, 5u * 36u);
}

TEST(Culling, ParticlesAndShadowsOutOfViewAreLeftOut) {
  CullWorld w;
  BlobShadow::setGroundProbe({});
  auto emitter = [&](const std::string& name, Vec3 at) -> ParticleEmitter& {
    SceneObject& o = w.make(name);
    o.transform().setPosition(at);
    auto& e = o.addComponent<ParticleEmitter>();
    e.playOnAwake = false;
    e.emissionRate = 0;
    e.burstCount = 5;
    e.startSpeed = 0;
    e.gravity = 0;
    e.play();
    return e;
  };
  emitter("SparksAhead", {0, 2, 10});
  emitter("SparksBehind", {0, 2, -40});
  for (float z : {5.0f, 8.0f, -40.0f}) w.make("Shadowed").addComponent<BlobShadow>().transform().setPosition({0, 0, z});
  w.frame();
  std::vector<std::string> drawn;
  size_t shadowVertices = 0;
  for (const auto& e : w.rec->entries) {
    if (e.what == "batch") shadowVertices = e.vertexCount;
    else drawn.push_back(e.what);
  }
  EXPECT_THAT(drawn, ::testing::UnorderedElementsAre("SparksAhead"));
  // Two discs of a centre and sixteen rim points each; the one behind the camera is not built.
  EXPECT_EQ(shadowVertices, 2u * 17u);
}

TEST(StaticBatching, ABatchGoesWhenReleasedOrWhenNoRendererOfItIsLeft) {
  TestWorld w;  // the null renderer: dead batches must not pile up in runs that draw nothing
  SceneObject& sky = w.make("Sky");
  auto cloud = [&](float z) {
    SceneObject& o = w.make("Cloud", &sky.transform());
    o.transform().setPosition({0, 0, z});
    o.addComponent<MeshRenderer>().mesh = primitives::box();
    return &o;
  };
  RenderSystem& rs = RenderSystem::of(w.world);
  std::vector<SceneObject*> first = {cloud(0), cloud(5)};
  ASSERT_EQ(StaticBatching::combine(first, sky), 1);
  std::weak_ptr<Mesh> mesh = rs.batches()[0]->mesh;

  // Released: gone at once, mesh and all, and its renderers draw on their own.
  EXPECT_EQ(StaticBatching::release(sky), 1);
  EXPECT_TRUE(rs.batches().empty());
  EXPECT_TRUE(mesh.expired());
  EXPECT_FALSE(first[0]->getComponent<MeshRenderer>()->isBatched());

  // Every member destroyed while the root stays: dropped in the next frame.
  for (SceneObject* o : first) destroyNow(*o);
  std::vector<SceneObject*> second = {cloud(1), cloud(2)};
  ASSERT_EQ(StaticBatching::combine(second, sky), 1);
  mesh = rs.batches()[0]->mesh;
  for (SceneObject* o : second) destroyNow(*o);
  w.frame();
  EXPECT_TRUE(rs.batches().empty());
  EXPECT_TRUE(mesh.expired());
}

}  // namespace
