#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "render_fixture.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::RecordingRenderer;
using engine::testing::TestWorld;

namespace {

struct RenderWorld : TestWorld {
  RecordingRenderer* rec;
  RenderWorld() {
    auto r = std::make_unique<RecordingRenderer>();
    rec = r.get();
    RenderSystem::of(world).setRenderer(std::move(r));
    SceneObject& cam = make("Camera");
    cam.addComponent<render::Camera>();
    cam.transform().setPosition({0, 2, -10});
  }
  SceneObject& box(const std::string& name, Vec3 at, Material* m = nullptr, bool isStatic = false) {
    SceneObject& o = make(name);
    o.setStatic(isStatic);
    o.transform().setPosition(at);
    auto& r = o.addComponent<MeshRenderer>();
    r.mesh = primitives::box();
    r.setMaterial(m);
    return o;
  }
};

TEST(StaticBatching, MergesStaticMeshesOfOneMaterialIntoOneDraw) {
  RenderWorld w;
  Material stone;
  SceneObject& track = w.make("Track");
  for (int i = 0; i < 10; ++i) {
    SceneObject& b = w.box("Piece" + std::to_string(i), {0, 0, float(i) * 2}, &stone, true);
    b.transform().setParent(&track.transform());
  }
  w.box("Mover", {1, 0, 3}, &stone, false).transform().setParent(&track.transform());

  EXPECT_EQ(StaticBatching::combine(track), 1);
  const auto& batches = RenderSystem::of(w.world).batches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0]->mesh->vertexCount(), 10 * primitives::box()->vertexCount());
  EXPECT_EQ(batches[0]->members.size(), 10u);

  w.frame();
  std::vector<std::string> drawn;
  for (auto& e : w.rec->entries) drawn.push_back(e.what);
  EXPECT_THAT(drawn, ::testing::UnorderedElementsAre("batch", "Mover"));
  EXPECT_EQ(RenderSystem::of(w.world).lastFrameStats().drawCalls, 2);
  EXPECT_EQ(RenderSystem::of(w.world).lastFrameStats().triangles, 11 * 12);

  // The batch was baked in world space: moving a member afterwards moves nothing.
  const Vec3 first = batches[0]->mesh->positions[0];
  track.transform().setPosition({0, 5, 0});
  EXPECT_EQ(batches[0]->mesh->positions[0], first);
}

TEST(StaticBatching, HiddenMembersSplitTheBatchAndAReplacedMaterialLeavesIt) {
  RenderWorld w;
  Material stone, gold;
  SceneObject& track = w.make("Track");
  std::vector<SceneObject*> pieces;
  for (int i = 0; i < 5; ++i) pieces.push_back(&w.box("Piece" + std::to_string(i), {0, 0, float(i)}, &stone, false));
  // The list form marks them static itself.
  EXPECT_EQ(StaticBatching::combine(pieces, track), 1);
  EXPECT_TRUE(pieces[0]->isStatic());

  pieces[2]->setActive(false);
  w.frame();
  ASSERT_EQ(w.rec->entries.size(), 2u);  // the runs before and after the hidden piece
  EXPECT_EQ(w.rec->entries[0].indexCount + w.rec->entries[1].indexCount, 4u * 36u);

  pieces[2]->setActive(true);
  pieces[4]->getComponent<MeshRenderer>()->setMaterial(&gold);
  w.frame();
  std::vector<std::string> drawn;
  for (auto& e : w.rec->entries) drawn.push_back(e.what + ":" + std::to_string(e.indexCount));
  EXPECT_THAT(drawn, ::testing::UnorderedElementsAre("batch:144", "Piece4:36"));

  // The batch goes with its root.
  w.world.destroy(track);
  w.frame();
  w.frame();
  EXPECT_TRUE(RenderSystem::of(w.world).batches().empty());
}

TEST(RenderOrder, OpaqueByMaterialFrontToBackThenTransparentBackToFrontThenUi) {
  RenderWorld w;
  Material a, b, glass;
  glass.transparent = true;
  // The camera sits at z = -10 looking along +z.
  w.box("A-far", {0, 0, 20}, &a);
  w.box("B-near", {0, 0, 2}, &b);
  w.box("A-near", {0, 0, 0}, &a);
  w.box("B-far", {0, 0, 30}, &b);
  w.box("Glass-near", {0, 0, 1}, &glass);
  w.box("Glass-far", {0, 0, 25}, &glass);
  w.box("Behind", {0, 0, -20}, &a);  // culled
  SceneObject& hud = w.make("HUD");
  hud.addComponent<ui::Canvas>();
  hud.addComponent<ui::Image>();

  w.frame();
  std::vector<std::string> order;
  for (auto& e : w.rec->entries) order.push_back(e.what);
  const bool aFirst = a.id() < b.id();
  std::vector<std::string> opaque = aFirst ? std::vector<std::string>{"A-near", "A-far", "B-near", "B-far"}
                                           : std::vector<std::string>{"B-near", "B-far", "A-near", "A-far"};
  std::vector<std::string> expected = opaque;
  for (const char* s : {"Glass-far", "Glass-near", "ui"}) expected.push_back(s);
  EXPECT_EQ(order, expected);
}

TEST(RenderSystem, NullRendererDrawsAndCountsNothing) {
  TestWorld w;
  SceneObject& o = w.make("Box");
  o.addComponent<MeshRenderer>().mesh = primitives::box();
  bool reported = false;
  std::string error;
  RenderSystem::of(w.world).requestScreenshot("/nonexistent/x.png", [&](const std::string& e) {
    reported = true;
    error = e;
  });
  w.frame();
  EXPECT_EQ(RenderSystem::of(w.world).lastFrameStats().drawCalls, 0);
  EXPECT_TRUE(RenderSystem::of(w.world).lastOpaque().empty());
  EXPECT_TRUE(reported);
  EXPECT_FALSE(error.empty());
}

}  // namespace
