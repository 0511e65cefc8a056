// Characters small on screen are drawn from a clustered form of their mesh; near ones in full.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/anim/anim.h"
#include "engine/render/mesh_lod.h"
#include "engine/render/render.h"
#include "render_fixture.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::RecordedView;
using engine::testing::RecordingRenderer;
using engine::testing::TestWorld;

namespace {

constexpr int kSide = 33;  // vertices along each side of the test grid

// A one-metre upright grid facing the camera, the left half red and the right half blue, every
// vertex on joint 3.
template <class M>
void fillGrid(M& m) {
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      m.positions.emplace_back(static_cast<float>(x) / (kSide - 1) - 0.5f, static_cast<float>(y) / (kSide - 1), 0.0f);
      m.normals.emplace_back(0, 0, -1);
      m.weights.emplace_back(1, 0, 0, 0);
    }
  for (int y = 0; y + 1 < kSide; ++y)
    for (int x = 0; x + 1 < kSide; ++x) {
      const auto i = static_cast<uint32_t>(y * kSide + x);
      m.indices.insert(m.indices.end(), {i, i + kSide, i + 1, i + 1, i + kSide, i + kSide + 1});
    }
}

TEST(ClusteredMesh, MergesWithinCellsKeepsSeamsAndCarriesTheSkin) {
  Mesh grid;
  fillGrid(grid);
  for (const Vec3& p : grid.positions) {
    grid.colors.push_back(p.x < 0 ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1));
    grid.joints.emplace_back(3, 0, 0, 0);
  }
  grid.changed();

  const auto coarse = clusteredMesh(grid, 1.0f / 8);
  EXPECT_LT(coarse->vertexCount(), grid.vertexCount() / 4);
  EXPECT_GT(coarse->triangleCount(), 0u);
  for (uint32_t i : coarse->indices) ASSERT_LT(i, coarse->vertexCount());
  for (size_t i = 0; i < coarse->vertexCount(); ++i) EXPECT_EQ(coarse->joints[i].x, 3);
  // No vertex moved out of its cell's reach, and both colours are still there on their sides.
  int red = 0, blue = 0;
  for (size_t i = 0; i < coarse->vertexCount(); ++i) {
    const bool isRed = coarse->colors[i].r > 0.5f;
    (isRed ? red : blue)++;
    EXPECT_EQ(isRed, coarse->positions[i].x < 0);
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(blue, 0);
  EXPECT_EQ(grid.bounds().min, coarse->bounds().min) << "each cell keeps a vertex of its own, the corner's included";

  // Faces turned apart keep their own vertices, however small the cells' reach: a box stays a box.
  const Mesh box = primitives::makeBox(Vec3(1.0f));
  const auto same = clusteredMesh(box, 0.01f);
  EXPECT_EQ(same->vertexCount(), box.vertexCount());
  EXPECT_EQ(same->indices, box.indices);
}

TEST(SkinnedLod, AFarCharacterIsDrawnFromFewerVerticesANearOneInFull) {
  auto skeleton = std::make_shared<Skeleton>();
  skeleton->bones.push_back({"Hips", -1, {}, Mat4(1.0f)});
  auto mesh = std::make_shared<SkinnedMesh>();
  fillGrid(*mesh);
  mesh->joints.assign(mesh->positions.size(), {0, 0, 0, 0});

  struct Case {
    float distance;
    bool full;
  };
  for (const Case& c : {Case{5, true}, Case{600, false}}) {
    TestWorld t;
    RecordingRenderer* seen = RecordedView(t, {0, 0.5f, -c.distance}).rec;
    SceneObject& root = t.make("Figure");
    t.make("Hips", &root.transform());
    auto& r = t.make("Body", &root.transform()).addComponent<SkinnedMeshRenderer>();
    r.setMesh(mesh);
    ASSERT_EQ(r.bindBones(skeleton, root.transform()), 0);
    t.frame();

    ASSERT_EQ(seen->entries.size(), 1u) << c.distance;
    const size_t drawn = seen->entries[0].vertexCount;
    if (c.full) EXPECT_EQ(drawn, mesh->positions.size());
    else EXPECT_LT(drawn, mesh->positions.size() / 3) << "a character a few pixels tall";
    EXPECT_GT(seen->entries[0].indexCount, 0u);
  }
}

}  // namespace
