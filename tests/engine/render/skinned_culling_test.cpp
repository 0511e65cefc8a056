// Skinned characters out of the camera's view are not handed to the renderer, unless a bone of
// theirs is in view (a limb, or a ragdoll thrown away from its object).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/anim.h"
#include "engine/render/render.h"
#include "render_fixture.h"
#include "support/test_world.h"

using namespace engine;
using engine::testing::RecordedView;
using engine::testing::RecordingRenderer;
using engine::testing::TestWorld;

namespace {

// A two-bone figure a metre tall: the mesh is a thin quad from the feet to the head, the lower
// half on the hips, the upper half on the chest.
SceneObject& figure(TestWorld& t, const std::string& name, Vec3 at, Transform** chest) {
  SceneObject& root = t.make(name);
  root.transform().setPosition(at);
  t.make("Hips", &root.transform());
  Transform& c = t.make("Chest", &root.transform()).transform();
  c.setLocalPosition(Vec3(0, 0.5f, 0));
  *chest = &c;

  auto skeleton = std::make_shared<Skeleton>();
  skeleton->bones.push_back({"Hips", -1, {}, Mat4(1.0f)});
  skeleton->bones.push_back({"Chest", -1, {Vec3(0, 0.5f, 0)}, glm::translate(Mat4(1.0f), Vec3(0, -0.5f, 0))});
  auto mesh = std::make_shared<SkinnedMesh>();
  mesh->positions = {{-0.1f, 0, 0}, {0.1f, 0, 0}, {0.1f, 1, 0}, {-0.1f, 1, 0}};
  mesh->normals.assign(4, Vec3(0, 0, -1));
  mesh->joints = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
  mesh->weights.assign(4, Vec4(1, 0, 0, 0));
  mesh->indices = {0, 1, 2, 0, 2, 3};

  SceneObject& body = t.make(name + " Body", &root.transform());
  auto& r = body.addComponent<SkinnedMeshRenderer>();
  r.setMesh(mesh);
  EXPECT_EQ(r.bindBones(skeleton, root.transform()), 0);
  return root;
}

TEST(SkinnedCulling, OnlyFiguresWithSomethingInViewAreDrawn) {
  struct Case {
    const char* what;
    Vec3 at;
    Vec3 chestWorld;  // where the chest bone is moved to; the origin leaves it on the figure
    bool drawn;
  };
  const Case cases[] = {
      {"in front of the camera", {0, 0, 5}, {}, true},
      {"behind the camera", {0, 0, -30}, {}, false},
      {"far off to the side", {200, 0, 5}, {}, false},
      {"behind the camera, its chest thrown into view", {0, 0, -30}, {0, 1, 5}, true},
  };
  for (const Case& c : cases) {
    TestWorld t;
    RecordingRenderer* seen = RecordedView(t, {0, 1, -10}).rec;

    Transform* chest = nullptr;
    figure(t, "Figure", c.at, &chest);
    if (c.chestWorld != Vec3(0.0f)) chest->setPosition(c.chestWorld);
    t.frame();

    bool drawn = false;
    for (const auto& e : seen->entries) drawn = drawn || e.what == "Figure Body";
    EXPECT_EQ(drawn, c.drawn) << c.what;
  }
}

}  // namespace
