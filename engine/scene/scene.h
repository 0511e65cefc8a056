#pragma once
// Scenes and the scene loader. A scene owns its objects; the loader builds scenes by build index
// from a scene source (the content loader, or code in tests) and replaces them asynchronously.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene_object.h"

namespace engine {

class World;

class Scene {
 public:
  Scene(World& world, int buildIndex, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  World& world() const { return *world_; }
  int buildIndex() const { return buildIndex_; }
  const std::string& name() const { return name_; }

  // A new object, active, at the origin; under `parent` when given (which must be in this scene).
  // While `parent` is being built, so is the new object.
  SceneObject& createObject(std::string name, Transform* parent = nullptr);
  // Starts a build: the object and everything made under it get no lifecycle until finishBuild.
  SceneObject& beginBuild(std::string name, Transform* parent = nullptr);
  // Ends a build: clears the building mark on the subtree, then runs created and activated for the
  // parts that are active, parent before children.
  void finishBuild(SceneObject& root);
  // Throws away a build that failed, running no lifecycle at all.
  void abandonBuild(SceneObject& root);

  const std::vector<SceneObject*>& roots() const { return roots_; }
  // An object by slash-separated path from a root, such as "Canvas/Loading".
  SceneObject* find(std::string_view path) const;
  size_t objectCount() const { return objects_.size(); }

 private:
  friend class SceneObject;
  friend class Transform;
  friend class World;
  friend class SceneManager;
  void addRoot(SceneObject& o);
  void removeRoot(SceneObject& o);
  SceneObject& allocate(std::string name, Transform* parent, bool building);
  void release(SceneObject& o);  // frees storage; the object must be destroyed already

  World* world_;
  int buildIndex_;
  std::string name_;
  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<SceneObject*> roots_;
  bool loading_ = false;  // the loader is filling this scene: everything made waits for finishBuild
};

enum class LoadMode { Single, Additive };

// One asynchronous load or unload. Its completion callbacks run in a later frame than the request,
// on the main thread, in the frame loop's scene-loader stage.
class SceneOperation {
 public:
  enum class Kind { Load, Unload };
  Kind kind() const { return kind_; }
  int sceneIndex() const { return index_; }
  // 0 until the content is read, then 0.9 until activation is allowed, then 1 once done.
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;
  void onCompleted(std::function<void(SceneOperation&)> callback);

 private:
  friend class SceneManager;
  Kind kind_ = Kind::Load;
  int index_ = -1;
  LoadMode mode_ = LoadMode::Additive;
  int64_t requestFrame_ = 0;
  float progress_ = 0;
  bool done_ = false;
  bool read_ = false;
  std::vector<std::function<void(SceneOperation&)>> callbacks_;
};

// Where scene content comes from. build() fills a scene whose root objects are still being built;
// it throws on bad content, and the loader then throws the scene away unseen.
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  virtual int sceneCount() const = 0;
  virtual std::string sceneName(int buildIndex) const = 0;
  // Reads and checks the content ahead of building (may do nothing).
  virtual void prepare(int /*buildIndex*/) {}
  virtual void build(int buildIndex, Scene& scene) = 0;
};

class SceneManager {
 public:
  explicit SceneManager(World& world) : world_(world) {}
  ~SceneManager();

  void setSource(std::shared_ptr<SceneSource> source) { source_ = std::move(source); }
  SceneSource* source() const { return source_.get(); }
  int sceneCountInBuild() const { return source_ ? source_->sceneCount() : 0; }

  // Single replaces every loaded scene, Additive loads beside them. Requests are served in order;
  // a load held back by allowSceneActivation holds back the ones behind it.
  std::shared_ptr<SceneOperation> loadAsync(int buildIndex, LoadMode mode = LoadMode::Single);
  // Unloads the loaded scene with that build index; the operation completes with nothing to do
  // when no such scene is loaded.
  std::shared_ptr<SceneOperation> unloadAsync(int buildIndex);
  // Loads at once, inside the call (boot and tests).
  Scene& loadNow(int buildIndex, LoadMode mode = LoadMode::Single);
  // A scene made in code, not from the source (tests, tools).
  Scene& createScene(std::string name, int buildIndex = -1);
  void unloadNow(Scene& scene);

  Scene* activeScene() const { return active_; }
  int activeSceneIndex() const { return active_ ? active_->buildIndex() : -1; }
  void setActiveScene(Scene& scene) { active_ = &scene; }
  Scene* sceneByIndex(int buildIndex) const;
  const std::vector<std::unique_ptr<Scene>>& loaded() const { return scenes_; }
  bool busy() const { return !pending_.empty(); }

  // The frame loop's scene-loader stage.
  void update();

 private:
  Scene& buildScene(int buildIndex);
  void complete(SceneOperation& op);
  void checkIndex(int buildIndex) const;

  World& world_;
  std::shared_ptr<SceneSource> source_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  std::vector<std::shared_ptr<SceneOperation>> pending_;
  Scene* active_ = nullptr;
};

}  // namespace engine
