#pragma once
// Models read from glTF 2.0: nodes, meshes (with vertex colours and morph targets), skins and
// clips. A model is shared data; instantiating it builds a scene subtree with one object per node,
// bones included, and a SkinnedMeshRenderer wherever a node has a mesh.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clip.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skinned_mesh.h"

namespace engine {

class Scene;
class SceneObject;
class Transform;

struct ModelNode {
  std::string name;  // unnamed nodes get "node<index>", since bones are found by name
  int parent = -1;
  std::vector<int> children;
  BonePose pose;  // local
  int mesh = -1;
  int skin = -1;
};

struct ModelSkin {
  std::string name;
  std::shared_ptr<const Skeleton> skeleton;  // one bone per joint, in the skin's joint order
  std::vector<int> jointNodes;
};

class Model {
 public:
  std::string name;  // the file name without extension
  std::vector<ModelNode> nodes;
  std::vector<int> roots;  // the nodes of the default scene
  std::vector<std::shared_ptr<const SkinnedMesh>> meshes;
  std::vector<ModelSkin> skins;
  std::vector<std::shared_ptr<const AnimationClip>> clips;

  int findNode(std::string_view name) const;
  std::shared_ptr<const AnimationClip> findClip(std::string_view name) const;

  // Builds the model under `parent` (a root of `scene` when null): a root object named after the
  // model, the node tree below it, and a SkinnedMeshRenderer with its bones bound on every node
  // that has a mesh. Lifecycle runs for the whole tree before this returns.
  SceneObject& instantiate(Scene& scene, Transform* parent = nullptr) const;
};

// Reads a .gltf (buffers as data URIs, or files beside it) or a .glb (binary glTF, by the file's
// extension; its buffer is the file's BIN chunk). Buffers are read only from the model's own
// folder and below. `shownName` is what messages call the file. Throws ContentError naming the
// file, the glTF JSON path and the problem.
std::shared_ptr<Model> loadGltfFile(const std::filesystem::path& path, const std::string& shownName);
// A .gltf held in memory; its buffers must be data URIs.
std::shared_ptr<Model> loadGltfText(std::string_view text, const std::string& shownName);

namespace models {

// A model by its path below content/ ("models/hero.gltf"), read once and kept until exit.
std::shared_ptr<const Model> get(const std::string& relative);
void clearCache();

}  // namespace models
}  // namespace engine
