#pragma once
// The content loader: JSON files under content/, the scene list, and the builder that turns
// object trees into scene objects with their components and configured fields.
//
// An object node:
//   {"name": "Player", "tag": "Player", "layer": 3, "active": true, "static": false,
//    "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//    "components": [{"type": "PlayerController", "_speed": 8}],
//    "children": [ ... ]}
// or a template placed in the tree, with any of the same keys overriding the template's root:
//   {"template": "enemy", "name": "Enemy (3)", "position": [0, 0, 40]}
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "engine/scene/scene.h"

namespace engine::content {

// The folder that holds scenes/, templates/, assets/ and the rest.
void setRoot(std::filesystem::path dir);
const std::filesystem::path& root();

// Reads content/<relative> as JSON. A missing file or a syntax error is a ContentError that names
// the file and, for syntax errors, the line and column.
Json readJson(const std::string& relative);

// Builds the object nodes of `list` (a JSON array) into `scene` under `parent`. The objects are
// left being built: the caller runs the context's fix-ups, then Scene::finishBuild on each root.
std::vector<SceneObject*> buildObjects(const Json& list, Scene& scene, Transform* parent, LoadContext& ctx);
SceneObject& buildObject(const Json& node, Scene& scene, Transform* parent, LoadContext& ctx);

// The scene list, content/scenes/build.json: {"scenes": ["boot", "level", ...]}, by build index.
class SceneList : public SceneSource {  // NOLINT(bugprone-exception-escape): what it sees is inside nlohmann::json's destructor
 public:
  static std::shared_ptr<SceneList> load();
  int sceneCount() const override { return static_cast<int>(names_.size()); }
  std::string sceneName(int buildIndex) const override;
  // The build index of a named scene; a scene that is not in the list is added behind it.
  int indexOf(const std::string& name);
  void prepare(int buildIndex) override;
  void build(int buildIndex, Scene& scene) override;

 private:
  std::vector<std::string> names_;
  // The document prepare() read, kept for the build that follows it: a restart loads the level
  // scene every time, and reading it twice was a tenth of the restart.
  int preparedIndex_ = -1;
  Json prepared_;
};

// Operations every scene object offers by name ("SetActive"), and the engine's own types.
void registerEngineTypes(TypeRegistry& registry);

}  // namespace engine::content
