/*
 * Steps small worlds through whole frames and checks what the render system hands over: which
 * draws, in what order, with how many indices. Most tests build a RenderWorld, place boxes, call
 * frame() and then read the recorder's entries, which are cleared when a frame begins and so
 * describe the latest one alone. Merging is tested both as an explicit combine() of static pieces
 * and as the per-frame joining of moving ones. The particle test reads the emitter's mesh
 * directly, and the content test feeds JSON to the field codecs without a frame.
 */
#include <algorithm>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "render_fixture.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::RecordedView;
using engine::testing::RecordingRenderer;
using engine::testing::TestWorld;

namespace {

// Member order matters: view is built on the finished TestWorld base, and rec copies a pointer out
// of view, so view must stay declared before it. The render system owns the recorder; both
// pointers to it only borrow.
struct RenderWorld : TestWorld {
  RecordedView view{*this, {0, 2, -10}};
  RecordingRenderer* rec = view.rec;
  // The material is borrowed, and null is passed on as it is. Sizes in the tests below follow from
  // this box: one unit a side, 12 triangles, 36 indices.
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
    // The pieces stand at z = 0, 2 .. 18, in front of the camera at z = -10, so culling takes none
    // away.
    SceneObject& b = w.box("Piece" + std::to_string(i), {0, 0, float(i) * 2}, &stone, true);
    b.transform().setParent(&track.transform());
  }
  // Shares the material and the parent with the pieces, so being non-static is all that keeps it
  // out of the batch.
  w.box("Mover", {1, 0, 3}, &stone, false).transform().setParent(&track.transform());

  EXPECT_EQ(StaticBatching::combine(track), 1);
  const auto& batches = RenderSystem::of(w.world).batches();
  ASSERT_EQ(batches.size(), 1u);
  // Merging only appends: the vertices add up and none are welded together.
  EXPECT_EQ(batches[0]->mesh->vertexCount(), 10 * primitives::box()->vertexCount());
  EXPECT_EQ(batches[0]->members.size(), 10u);

  w.frame();
  std::vector<std::string> drawn;
  for (auto& e : w.rec->entries) drawn.push_back(e.what);
  EXPECT_THAT(drawn, ::testing::UnorderedElementsAre("batch", "Mover"));
  EXPECT_EQ(RenderSystem::of(w.world).lastFrameStats().drawCalls, 2);
  // Ten batched boxes and the mover are 11 boxes of 12 triangles, 132 in all, though they took two
  // draws.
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
  // Made non-static on purpose, so that the isStatic() check below can only pass if combine() set
  // the flag.
  for (int i = 0; i < 5; ++i) pieces.push_back(&w.box("Piece" + std::to_string(i), {0, 0, float(i)}, &stone, false));
  // The list form marks them static itself.
  EXPECT_EQ(StaticBatching::combine(pieces, track), 1);
  EXPECT_TRUE(pieces[0]->isStatic());

  pieces[2]->setActive(false);
  w.frame();
  ASSERT_EQ(w.rec->entries.size(), 2u);  // the runs before and after the hidden piece
  // Without piece 2 the batch's index range breaks into pieces 0-1 and 3-4, 72 indices each. The
  // sum is checked, so the order of the two runs is left open.
  EXPECT_EQ(w.rec->entries[0].indexCount + w.rec->entries[1].indexCount, 4u * 36u);

  pieces[2]->setActive(true);
  pieces[4]->getComponent<MeshRenderer>()->setMaterial(&gold);
  w.frame();
  std::vector<std::string> drawn;
  for (auto& e : w.rec->entries) drawn.push_back(e.what + ":" + std::to_string(e.indexCount));
  // Pieces 0 to 3 are one unbroken run again, 4 × 36 = 144 indices, while piece 4 is drawn by
  // itself under its own name.
  EXPECT_THAT(drawn, ::testing::UnorderedElementsAre("batch:144", "Piece4:36"));

  // The batch goes with its root.
  w.world.destroy(track);
  // destroy() takes effect only at the end of a frame, so the batch list is read after a second
  // one.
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
  // The z values interleave the two materials: by depth alone the order would be A-near, B-near,
  // A-far, B-far. Only grouping by material before sorting by depth gives the order expected
  // below.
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
  // Material groups go out by ascending id, so the expected order is chosen from the ids and not
  // from the order of declaration.
  const bool aFirst = a.id() < b.id();
  std::vector<std::string> opaque = aFirst ? std::vector<std::string>{"A-near", "A-far", "B-near", "B-far"}
                                           : std::vector<std::string>{"B-near", "B-far", "A-near", "A-far"};
  std::vector<std::string> expected = opaque;
  // Glass-far at z = 25 must precede Glass-near at z = 1, so that the nearer one blends over it.
  for (const char* s : {"Glass-far", "Glass-near", "ui"}) expected.push_back(s);
  EXPECT_EQ(order, expected);
}

TEST(RenderOrder, ManySmallMovingMeshesOfAnOpaqueMaterialGoOutAsOneDrawThatFollowsThem) {
  RenderWorld w;
  Material stone, gold, glass;
  glass.transparent = true;
  std::vector<SceneObject*> stones;
  // None of these is static and combine() is never called, so any merging happens within the frame
  // itself. x runs through -1, 0, 1 and z from 0 to 18.
  for (int i = 0; i < 10; ++i) stones.push_back(&w.box("Stone" + std::to_string(i), {float(i % 3) - 1, 0, float(i) * 2}, &stone));
  stones[3]->transform().setLocalScale({-1, 1, 1});  // mirrored: its winding must come out right
  for (int i = 0; i < 3; ++i) w.box("Gold" + std::to_string(i), {0, 1, float(i) * 3}, &gold);
  // As many as the stones, so it is transparency and not their number that keeps them apart.
  for (int i = 0; i < 10; ++i) w.box("Glass" + std::to_string(i), {0, 2, float(i)}, &glass);

  w.frame();
  std::vector<std::string> drawn;
  for (auto& e : w.rec->entries) drawn.push_back(e.what + ":" + std::to_string(e.indexCount));
  // Ten boxes of 36 indices make 360.
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "batch:360"), 1) << "the ten stones, as one";
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const std::string& d) { return d.rfind("Gold", 0) == 0; }), 3)
      << "too few to merge";
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const std::string& d) { return d.rfind("Glass", 0) == 0; }), 10)
      << "transparent ones keep their own back-to-front places";
  // 10 stones, 3 gold and 10 glass boxes are 23; merging changes the number of draws but not of
  // triangles.
  EXPECT_EQ(RenderSystem::of(w.world).lastFrameStats().triangles, 23 * 12);

  // A merged draw has no source object, which is also why the recorder names it "batch". It is
  // looked up anew after each frame, and throws when absent because there is no mesh to return a
  // reference to.
  const auto merged = [&]() -> const Mesh& {
    for (const DrawItem& item : RenderSystem::of(w.world).lastOpaque())
      if (!item.source) return *item.mesh;
    throw std::runtime_error("no merged draw");
  };
  const Mesh& first = merged();
  // The mirrored stone's first triangle faces the same way as a plain stone's.
  auto normalOf = [&](size_t triangle) {
    // The cross product's sign follows the winding. A scale of -1 on one axis reverses it unless
    // the index order is reversed too, and the normal would then point the opposite way.
    const Vec3 a = first.positions[first.indices[triangle * 3]], b = first.positions[first.indices[triangle * 3 + 1]],
               c = first.positions[first.indices[triangle * 3 + 2]];
    return glm::normalize(glm::cross(b - a, c - a));
  };
  // Each box fills 12 consecutive triangles of the merged mesh, so box * 12 is the first triangle
  // of each. A face turned round would give -1 here.
  for (size_t box = 0; box < 10; ++box) EXPECT_NEAR(glm::dot(normalOf(box * 12), normalOf(0)), 1.0f, 1e-4f) << box;

  // They move, and the draw follows them the next frame.
  stones[9]->transform().setPosition({0, 0, 60});
  w.frame();
  // The moved stone is centred on z = 60 and reaches half a unit further. A mesh kept from the
  // frame before would end at 18.5.
  EXPECT_NEAR(merged().bounds().max.z, 60.5f, 1e-4f);
}

// No renderer is set here, unlike in RenderWorld. A screenshot request must still be answered, or
// its caller would wait for ever.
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
  // Kept apart from the text, so that a callback that never ran can be told from one that ran with
  // an empty error.
  EXPECT_TRUE(reported);
  EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

TEST(ParticleEmitter, BurstRatePoolStopAndScaleFromTheTransform) {
  TestWorld w;
  SceneObject& o = w.make("Sparks");
  // Inactive while the fields are set, because activation starts the emitter and the burst must
  // already see them.
  o.setActive(false);
  auto& e = o.addComponent<ParticleEmitter>();
  e.emissionRate = 30;
  e.burstCount = 5;
  e.lifetime = 1;
  // Without gravity or spread a particle's height is just its speed times its age, which the scale
  // check at the end relies on.
  e.gravity = 0;
  e.spread = 0;
  e.startSpeed = 2;
  e.maxParticles = 25;
  o.setActive(true);  // plays on awake: the burst
  EXPECT_TRUE(e.isPlaying());
  EXPECT_EQ(e.aliveCount(), 5);
  w.frames(30);  // half a second at 30 a second
  // The burst of 5 plus 30 × 0.5 s = 15 makes 20; one either way allows for rounding at the frame
  // steps.
  EXPECT_NEAR(e.aliveCount(), 20, 1);
  e.stop();
  w.frames(61);  // stopped: the living finish their second, none come
  EXPECT_EQ(e.aliveCount(), 0);

  // The pool caps what lives at once.
  e.lifetime = 10;
  e.play();
  // Two seconds would bring 5 + 60 = 65 particles, and with a lifetime of 10 s none has died, so
  // only the pool limits them to 25.
  w.frames(120);
  EXPECT_EQ(e.aliveCount(), 25);
  e.clear();

  // Speed follows the lossy scale: twice the scale, twice as far in the same time.
  e.stop();
  // With no steady emission the next play() yields the burst alone, five particles of the same
  // age.
  e.setEmissionRate(0);
  o.transform().setLocalScale(Vec3(2.0f));
  e.play();
  w.frames(30);
  Mesh m;
  e.buildMesh(m, {1, 0, 0}, {0, 1, 0});
  // Each particle takes seven vertices, its centre first, hence the stride of 7 below.
  ASSERT_EQ(m.vertexCount(), 5u * 7u);
  for (size_t p = 0; p < 5; ++p) {
    const float y = m.positions[p * 7].y;  // the centre of each: 0.5 s at 2 × (1.5..2.5) units a second
    // Start speed 2 times scale 2 is 4, varied by a quarter either way: over 0.5 s that is 1.5 to
    // 2.5 units, with 0.01 of slack.
    EXPECT_GE(y, 0.75f * 4 * 0.5f - 0.01f);
    EXPECT_LE(y, 1.25f * 4 * 0.5f + 0.01f);
  }
}

TEST(Content, MaterialsAndMeshesReadFromJsonAndBadOnesAreNamed) {
  auto& r = TypeRegistry::global();
  registerRenderTypes(r);
  LoadContext ctx("content/assets/Sky.json");
  Gradient g;
  FieldCodec<Gradient>::read(Json::parse(R"(["#ffffff", "#000000"])"), g, ctx);
  EXPECT_EQ(g.at(0.5f), Color(0.5f, 0.5f, 0.5f, 1));
  MeshPtr mesh;
  FieldCodec<MeshPtr>::read(Json::parse(R"({"primitive": "box", "size": [2, 1, 4]})"), mesh, ctx);
  // The box is centred on the origin, so its upper corner is half of the size.
  EXPECT_EQ(mesh->bounds().max, Vec3(1, 0.5f, 2));
  EXPECT_EQ(mesh, primitives::box({2, 1, 4}));  // shared, not made again
  struct Bad {
    const char* json;
    const char* says;
  } cases[] = {
      {R"(["#ffffff"])", "two or three colours"},
      {R"(["#ffffff", "#000000", "#ff0000", "#00ff00"])", "two or three colours"},
      {R"({"primitive": "box", "size": [0, 1, 1]})", "above 0"},
      {R"({"primitive": "torus"})", "unknown primitive"},
      {R"({"primitive": "sphere", "radius": 1, "colour": 2})", "unknown measure"},
      {R"("teapot")", "neither a primitive"},
      {R"("../outside.gltf")", "not a path below content/"},
  };
  for (const Bad& b : cases) {
    try {
      // The first character picks the codec: an array is read as a gradient, anything else as a
      // mesh.
      if (std::string(b.json).find('[') == 0) FieldCodec<Gradient>::read(Json::parse(b.json), g, ctx);
      else FieldCodec<MeshPtr>::read(Json::parse(b.json), mesh, ctx);
      ADD_FAILURE() << b.json << " was accepted";
    } catch (const ContentError& e) {
      // The message must name both the fault and the asset it came from, which the codec knows
      // only through ctx.
      EXPECT_THAT(e.what(), ::testing::HasSubstr(b.says)) << b.json;
      EXPECT_THAT(e.what(), ::testing::HasSubstr("content/assets/Sky.json")) << b.json;
    }
  }
}

}  // namespace

namespace {

// Draws its text anew in each frame through the immediate hook, with no canvas of its own.
struct FpsLabel : Component {
  void immediateUi() override { ui::label({10, 900, 200, 40}, "60 fps", 24, Color::white(), ui::Alignment::Left); }
};

TEST(RenderOrder, ImmediateLabelsComeLastInTheSameFrame) {
  RenderWorld w;
  w.box("Box", {0, 0, 0});
  SceneObject& hud = w.make("HUD");
  hud.addComponent<ui::Canvas>();
  hud.addComponent<ui::Image>();
  w.make("Overlay").addComponent<FpsLabel>();
  w.frame();
  std::vector<std::string> order;
  for (auto& e : w.rec->entries) order.push_back(e.what);
  // The first "ui" is the canvas with its image, the second the label.
  EXPECT_EQ(order, (std::vector<std::string>{"Box", "ui", "ui"}));
  // Six indices a glyph, drawn twice: 2 × 5 × 6 = 60. The space adds none.
  EXPECT_EQ(w.rec->entries.back().indexCount, 2u * 5u * 6u);  // five visible glyphs, shadow and fill
  EXPECT_EQ(w.rec->frames, 1);
  // Both UI lists count as draw calls beside the box.
  EXPECT_EQ(RenderSystem::of(w.world).lastFrameStats().drawCalls, 3);
}

}  // namespace
