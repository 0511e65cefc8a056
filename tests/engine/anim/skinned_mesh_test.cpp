/*
 * Checks the vertices that a skinned mesh renderer computes on the CPU, using small meshes built
 * by hand. Each test attaches a mesh, changes blend shape weights or bone transforms, then calls
 * skin() again and compares the refilled vectors. The first test deforms without bones; the second
 * blends one vertex between two.
 */
#include <gtest/gtest.h>

#include "engine/anim/anim.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::TestWorld;

namespace {

void expectNear(const Vec3& got, const Vec3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

TEST(SkinnedMeshRenderer, BlendShapeWeightsDeformTheMesh) {
  TestWorld t;
  auto mesh = std::make_shared<SkinnedMesh>();
  mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh->normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  mesh->indices = {0, 1, 2};
  // Only vertex 0 has a non-zero delta, 2 along z at weight 100, so weight 50 moves it by 1.
  mesh->blendShapes.push_back({"Puff", {{0, 0, 2}, {0, 0, 0}, {0, 0, 0}}, {}, 0});
  auto& r = t.make("Face").addComponent<SkinnedMeshRenderer>();
  r.setMesh(mesh);
  ASSERT_EQ(r.blendShapeCount(), 1);
  EXPECT_EQ(r.blendShapeIndex("Puff"), 0);

  struct Case {
    float weight;
    float z;  // of the moved vertex
  };
  std::vector<Vec3> positions, normals;
  for (const Case c : {Case{0, 0}, Case{100, 2}, Case{50, 1}, Case{150, 2}, Case{-20, 0}}) {
    r.setBlendShapeWeight(0, c.weight);
    r.skin(positions, normals);
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_FLOAT_EQ(positions[0].z, c.z) << "weight " << c.weight << " (the range 0..100 clamps)";
    EXPECT_EQ(positions[1], mesh->positions[1]) << "a vertex without a delta stays";
  }
  r.setBlendShapeWeight(7, 50);  // reported, ignored
  // The loop ended on -20, so reading 0 shows that the stored weight is clamped too.
  EXPECT_EQ(r.blendShapeWeight(0), 0.0f);
}

TEST(SkinnedMeshRenderer, SkinsAVertexBetweenTwoBones) {
  TestWorld t;
  auto& root = t.make("Hero");
  auto& a = t.make("A", &root.transform()).transform();
  auto& b = t.make("B", &root.transform()).transform();
  b.setLocalPosition(Vec3(0, 1, 0));
  auto& body = t.make("Body", &root.transform());

  auto skeleton = std::make_shared<Skeleton>();
  skeleton->bones.push_back({"A", -1, {}, Mat4(1.0f)});
  // The inverse bind matrix undoes B's rest offset: (1, 1, 0) becomes (1, 0, 0) in B's space, and
  // B at height 3 then lifts it to (1, 3, 0).
  skeleton->bones.push_back({"B", -1, {Vec3(0, 1, 0)}, glm::translate(Mat4(1.0f), Vec3(0, -1, 0))});
  auto mesh = std::make_shared<SkinnedMesh>();
  mesh->positions = {{1, 1, 0}};
  mesh->normals = {{1, 0, 0}};
  mesh->joints = {{0, 1, 0, 0}};
  mesh->weights = {{0.5f, 0.5f, 0, 0}};

  auto& r = body.addComponent<SkinnedMeshRenderer>();
  r.setMesh(mesh);
  ASSERT_EQ(r.bindBones(skeleton, root.transform()), 0);
  std::vector<Vec3> positions, normals;
  r.skin(positions, normals);
  expectNear(positions[0], Vec3(1, 1, 0), "the bind pose gives the mesh as modelled");

  a.setLocalRotation(eulerDegrees(0, 0, 90));  // takes (1, 1, 0) to (-1, 1, 0)
  b.setLocalPosition(Vec3(0, 3, 0));           // takes it to (1, 3, 0)
  r.skin(positions, normals);
  expectNear(positions[0], Vec3(0, 2, 0), "halfway between what each bone does");
  // A turns the normal to (0, 1, 0) and B leaves it at (1, 0, 0); their average is shorter than
  // one, hence the normalizing.
  expectNear(normals[0], glm::normalize(Vec3(1, 1, 0)), "normals blend and stay unit length");

  // The bones hang under root, not body, so they stay put while body moves: x becomes 0 - 5.
  body.transform().setLocalPosition(Vec3(5, 0, 0));
  r.skin(positions, normals);
  expectNear(positions[0], Vec3(-5, 2, 0), "the result is in the renderer's own space, which it draws with");
}

}  // namespace
