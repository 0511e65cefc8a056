/*
 * Stores the objects of each scene and carries out scene loads and unloads, either inside the call
 * or queued until update() runs in a later frame. Both kinds of load prepare the content, unload
 * what a Single load replaces, and go through buildScene(), which fills the new scene while its
 * objects are held inactive and then activates it root by root. Ownership is flat: objects_ owns
 * every object of a scene, while roots_ and the transforms' child lists hold plain pointers, so an
 * object must be unlinked from the tree as well as released.
 */
#include "engine/scene/scene.h"

#include <algorithm>
#include <stdexcept>

#include "engine/platform/trace.h"
#include "engine/scene/world.h"

namespace engine {

Scene::Scene(World& world, int buildIndex, std::string name) : world_(&world), buildIndex_(buildIndex), name_(std::move(name)) {}

Scene::~Scene() {
  // Normally empty by now: the loader destroys objects with their lifecycle before dropping a
  // scene. Whatever is left (a world torn down mid-frame) is freed without hooks, leaves first.
  while (!objects_.empty()) {
    SceneObject* o = objects_.back().get();
    o->destroyed_ = true;
    objects_.pop_back();
  }
}

SceneObject& Scene::allocate(std::string name, Transform* parent, bool building) {
  if (parent && &parent->object().scene() != this)
    throw std::logic_error("object \"" + name + "\" cannot be made under a parent of another scene");
  auto owned = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& o = *owned;
  o.storageIndex_ = objects_.size();
  objects_.push_back(std::move(owned));
  // Any one of the three marks is enough. The parent's mark makes createObject() safe to use
  // inside a build: the child waits together with its parent.
  o.building_ = building || loading_ || (parent && parent->object().building_);
  if (parent) {
    o.transform_.parent_ = parent;
    parent->children_.push_back(&o.transform_);
  } else {
    roots_.push_back(&o);
  }
  // The object has no components yet, so no hook runs here. This settles its active flag, which
  // attach() reads to decide whether a new component is activated at once.
  o.refreshActivation();
  return o;
}

SceneObject& Scene::createObject(std::string name, Transform* parent) { return allocate(std::move(name), parent, false); }

SceneObject& Scene::beginBuild(std::string name, Transform* parent) { return allocate(std::move(name), parent, true); }

void Scene::finishBuild(SceneObject& root) {
  struct Walk {
    static void clear(SceneObject& o) {
      o.building_ = false;
      for (Transform* c : o.transform().children()) clear(c->object());
    }
  };
  // The whole subtree is cleared before anything is activated, because activation passes over a
  // child still marked as building and nothing would come back for it.
  Walk::clear(root);
  root.refreshActivation();
}

void Scene::abandonBuild(SceneObject& root) {
  // Nothing of a failed build has run a hook, so it is freed without any.
  std::vector<SceneObject*> subtree;
  struct Walk {
    static void gather(SceneObject& o, std::vector<SceneObject*>& out) {
      out.push_back(&o);
      for (Transform* c : o.transform().children()) gather(c->object(), out);
    }
  };
  // Gathered parent first and freed in reverse, so a child always goes before its parent.
  Walk::gather(root, subtree);
  root.transform().detachFromParent();
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    (*it)->destroyed_ = true;
    release(**it);
  }
}

SceneObject* Scene::find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (SceneObject* r : roots_) {
    if (r->name() != first) continue;
    // For "Canvas/Loading" the slash is at 6, so the root must be "Canvas" and "Loading" is looked
    // up below it. Roots may share a name: when the rest is not found under one, the next is
    // tried.
    if (slash == std::string_view::npos) return r;
    const std::string rest(path.substr(slash + 1));
    if (Transform* t = r->transform().find(rest.c_str())) return &t->object();
  }
  return nullptr;
}

void Scene::addRoot(SceneObject& o) { roots_.push_back(&o); }
void Scene::removeRoot(SceneObject& o) {
  auto it = std::find(roots_.begin(), roots_.end(), &o);
  if (it != roots_.end()) roots_.erase(it);
}

void Scene::release(SceneObject& o) {
  const size_t i = o.storageIndex_;
  if (i >= objects_.size() || objects_[i].get() != &o) return;
  // The last object fills the gap, so nothing else has to move. Releasing B from A, B, C puts C at
  // index 1, and its storageIndex_ must follow or its own release would be ignored.
  if (i + 1 != objects_.size()) {
    std::swap(objects_[i], objects_.back());
    objects_[i]->storageIndex_ = i;
  }
  objects_.pop_back();
}

// --- loader -------------------------------------------------------------------------------------

void SceneOperation::onCompleted(std::function<void(SceneOperation&)> callback) { callbacks_.push_back(std::move(callback)); }

SceneManager::~SceneManager() = default;

void SceneManager::checkIndex(int buildIndex) const {
  if (!source_ || buildIndex < 0 || buildIndex >= source_->sceneCount())
    throw std::out_of_range("no scene with build index " + std::to_string(buildIndex) + " in the scene list");
}

static void traceScene(const char* op, int index) {
  if (trace::enabled()) trace::Line("scene").add("op", op).add("index", index);
}

std::shared_ptr<SceneOperation> SceneManager::loadAsync(int buildIndex, LoadMode mode) {
  // Checked at the request, so a bad index throws to the caller and not later out of update().
  checkIndex(buildIndex);
  auto op = std::make_shared<SceneOperation>();
  op->kind_ = SceneOperation::Kind::Load;
  op->index_ = buildIndex;
  op->mode_ = mode;
  op->requestFrame_ = world_.frame();
  pending_.push_back(op);
  traceScene("load", buildIndex);
  return op;
}

std::shared_ptr<SceneOperation> SceneManager::unloadAsync(int buildIndex) {
  auto op = std::make_shared<SceneOperation>();
  op->kind_ = SceneOperation::Kind::Unload;
  op->index_ = buildIndex;
  op->requestFrame_ = world_.frame();
  pending_.push_back(op);
  traceScene("unload", buildIndex);
  return op;
}

Scene* SceneManager::sceneByIndex(int buildIndex) const {
  for (auto& s : scenes_)
    if (s->buildIndex() == buildIndex) return s.get();
  return nullptr;
}

Scene& SceneManager::createScene(std::string name, int buildIndex) {
  scenes_.push_back(std::make_unique<Scene>(world_, buildIndex, std::move(name)));
  // The first scene becomes active already here, before a load has filled it.
  if (!active_) active_ = scenes_.back().get();
  return *scenes_.back();
}

Scene& SceneManager::buildScene(int buildIndex) {
  Scene& scene = createScene(source_->sceneName(buildIndex), buildIndex);
  // While the source builds, every object it makes waits for its lifecycle, so a failure anywhere
  // leaves nothing that has run.
  scene.loading_ = true;
  try {
    source_->build(buildIndex, scene);
  } catch (...) {
    for (SceneObject* r : std::vector<SceneObject*>(scene.roots())) scene.abandonBuild(*r);
    scenes_.pop_back();
    if (active_ == &scene) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
    throw;
  }
  // Cleared before the hooks run, so objects they create come alive at once. The loop walks a copy
  // because hooks may add or remove roots.
  scene.loading_ = false;
  for (SceneObject* r : std::vector<SceneObject*>(scene.roots())) scene.finishBuild(*r);
  return scene;
}

Scene& SceneManager::loadNow(int buildIndex, LoadMode mode) {
  checkIndex(buildIndex);
  // Prepared before anything is unloaded: if this throws, the loaded scenes are still in place.
  source_->prepare(buildIndex);
  if (mode == LoadMode::Single)
    while (!scenes_.empty()) unloadNow(*scenes_.back());
  Scene& scene = buildScene(buildIndex);
  if (mode == LoadMode::Single || !active_) active_ = &scene;
  traceScene("loaded", buildIndex);
  return scene;
}

void SceneManager::unloadNow(Scene& scene) {
  const int index = scene.buildIndex();
  // Deactivate everything first, so every deactivated hook runs while the whole scene still exists,
  // then destroy.
  for (SceneObject* r : std::vector<SceneObject*>(scene.roots())) world_.destroyNow(*r);
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == &scene; });
  if (active_ == &scene) active_ = nullptr;
  if (it != scenes_.end()) scenes_.erase(it);
  // The earliest loaded of the remaining scenes takes over as active.
  if (!active_ && !scenes_.empty()) active_ = scenes_.front().get();
  traceScene("unloaded", index);
}

void SceneManager::complete(SceneOperation& op) {
  op.progress_ = 1.0f;
  op.done_ = true;
  for (auto& cb : op.callbacks_) cb(op);
}

void SceneManager::update() {
  // One operation at a time, in request order; each completes in a later frame than its request.
  while (!pending_.empty()) {
    std::shared_ptr<SceneOperation> op = pending_.front();
    // A request made in frame 10 is served in frame 11 at the earliest. This also ends the loop
    // when a completion callback queues another operation, since that one carries the current
    // frame.
    if (op->requestFrame_ >= world_.frame()) return;
    if (op->kind_ == SceneOperation::Kind::Load) {
      // A load held back by allowSceneActivation comes through here every frame; read_ keeps it
      // from being prepared again.
      if (!op->read_) {
        source_->prepare(op->index_);
        op->read_ = true;
        op->progress_ = 0.9f;
      }
      if (!op->allowSceneActivation) return;
      if (op->mode_ == LoadMode::Single)
        while (!scenes_.empty()) unloadNow(*scenes_.back());
      Scene& scene = buildScene(op->index_);
      if (op->mode_ == LoadMode::Single || !active_) active_ = &scene;
      traceScene("loaded", op->index_);
    } else if (Scene* scene = sceneByIndex(op->index_)) {
      unloadNow(*scene);
    }
    // Taken off the queue before its callbacks run, so busy() no longer counts it there; the local
    // shared_ptr keeps the operation alive.
    pending_.erase(pending_.begin());
    complete(*op);
  }
}

}  // namespace engine
