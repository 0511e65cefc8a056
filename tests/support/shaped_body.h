#pragma once
// A character's body as the body shapers see it: the object under the character named "Body",
// scaled as a whole, with a skinned mesh of one vertex and the two blend shapes (0 strong, 1 weak);
// only the shapes' weights and the scale matter to the tests of the player's and the enemies' bodies.
#include <memory>

#include "engine/anim/skinned_mesh.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace engine::testing {

struct Shape {
  float strong;
  float weak;
};

struct ShapedBody {
  SceneObject* root = nullptr;
  SkinnedMeshRenderer* mesh = nullptr;
  Transform* body = nullptr;
  Shape shape() const { return {mesh->blendShapeWeight(0), mesh->blendShapeWeight(1)}; }
  float scale() const { return body->localScale().x; }

  // `root` has a child "Body" with a SkinnedMeshRenderer, which gets the two-shape mesh.
  static ShapedBody of(SceneObject& root) {
    ShapedBody c;
    c.root = &root;
    c.body = root.transform().find("Body");
    c.mesh = c.body->object().getComponent<SkinnedMeshRenderer>();
    auto mesh = std::make_shared<SkinnedMesh>();
    mesh->positions = {Vec3(0)};
    mesh->blendShapes = {BlendShape{"Strong", {Vec3(1, 0, 0)}, {}, 0}, BlendShape{"Weak", {Vec3(-1, 0, 0)}, {}, 0}};
    c.mesh->setMesh(mesh);
    return c;
  }
};

}  // namespace engine::testing
