/*
 * Finds nodes and clips by name, turns a model into scene objects, and keeps models loaded by
 * path. Building takes two passes: the first creates objects from the roots down, the second
 * attaches meshes and skins, so a joint may lie anywhere in the tree. An exception in either pass
 * abandons the half-built root and is passed on.
 */
#include "engine/anim/model.h"

#include <unordered_map>

#include "engine/anim/content_file.h"
#include "engine/data/content_error.h"
#include "engine/platform/log.h"
#include "engine/scene/scene.h"

namespace engine {

int Model::findNode(std::string_view n) const {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].name == n) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<const AnimationClip> Model::findClip(std::string_view n) const {
  for (const auto& c : clips)
    if (c->name == n) return c;
  return nullptr;
}

SceneObject& Model::instantiate(Scene& scene, Transform* parent) const {
  SceneObject& root = scene.beginBuild(name.empty() ? "Model" : name, parent);
  try {
    // Indexed like nodes, so mesh and joint indices work on it directly. An entry stays null when
    // its node can't be reached from roots.
    std::vector<SceneObject*> made(nodes.size(), nullptr);
    // The node tree was checked for loops when the model was read.
    auto build = [&](auto& self, int index, Transform& under) -> void {
      const ModelNode& node = nodes[static_cast<size_t>(index)];
      SceneObject& o = scene.createObject(node.name, &under);
      o.transform().setLocalPosition(node.pose.position);
      o.transform().setLocalRotation(node.pose.rotation);
      o.transform().setLocalScale(node.pose.scale);
      made[static_cast<size_t>(index)] = &o;
      for (int child : node.children) self(self, child, o.transform());
    };
    for (int r : roots) build(build, r, root.transform());

    for (size_t i = 0; i < nodes.size(); ++i) {
      const ModelNode& node = nodes[i];
      if (node.mesh < 0 || !made[i]) continue;
      auto& renderer = made[i]->addComponent<SkinnedMeshRenderer>();
      // The mesh goes in before the skin, so setSkin can check the mesh's joints against the
      // skeleton.
      renderer.setMesh(meshes[static_cast<size_t>(node.mesh)]);
      if (node.skin < 0) continue;
      const ModelSkin& skin = skins[static_cast<size_t>(node.skin)];
      std::vector<Ref<Transform>> bones;
      bones.reserve(skin.jointNodes.size());
      int missing = 0;
      for (int j : skin.jointNodes) {
        SceneObject* bone = made[static_cast<size_t>(j)];
        if (!bone) ++missing;
        // A missing joint still takes a null entry: setSkin wants one transform per bone, and
        // position in the list is what pairs them.
        bones.emplace_back(bone ? &bone->transform() : nullptr);
      }
      if (missing)
        log::warning("model \"" + name + "\": " + std::to_string(missing) + " joints of skin \"" + skin.name +
                     "\" are outside the scene that was built; they hold their vertices in the bind pose");
      renderer.setSkin(skin.skeleton, std::move(bones));
    }
  } catch (...) {
    scene.abandonBuild(root);
    throw;
  }
  scene.finishBuild(root);
  return root;
}

namespace models {
namespace {
std::unordered_map<std::string, std::shared_ptr<const Model>>& cache() {
  static std::unordered_map<std::string, std::shared_ptr<const Model>> c;
  return c;
}
}  // namespace

std::shared_ptr<const Model> get(const std::string& relative) {
  // The path is checked on a miss only, since a key gets in here after passing that check.
  if (auto it = cache().find(relative); it != cache().end()) return it->second;
  const std::string shown = "content/" + relative;
  if (const std::string problem = anim_detail::contentPathProblem(relative); !problem.empty()) throw ContentError(shown, "", problem);
  std::shared_ptr<const Model> model = loadGltfFile(anim_detail::contentFile(relative), shown);
  // Stored after loading succeeds; a load that throws leaves no entry, so the next call tries
  // again.
  cache()[relative] = model;
  return model;
}

// Models already handed out live on through their shared pointers.
void clearCache() { cache().clear(); }

}  // namespace models
}  // namespace engine
