#include "engine/scene/scene_object.h"

#include <algorithm>
#include <stdexcept>

#include "engine/scene/scene.h"
#include "engine/scene/world.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(*this) {
  handle_ = handles::acquire(this);
}

SceneObject::~SceneObject() { handles::release(handle_); }

World& SceneObject::world() const { return scene_->world(); }

void SceneObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) throw std::out_of_range("layer " + std::to_string(layer) + " is not in 0..31");
  layer_ = layer;
}

std::string SceneObject::path() const {
  std::string p = name_;
  for (const Transform* t = transform_.parent(); t; t = t->parent()) p.insert(0, t->object().name() + "/");
  return p;
}

Component& SceneObject::attach(std::unique_ptr<Component> component, uint32_t hooks, const CreationCheck* check) {
  Component& c = *component;
  c.object_ = this;
  c.hooks_ = hooks;
  c.check_ = check;
  c.handle_ = handles::acquire(&c);
  components_.push_back(std::move(component));
  if (activeInHierarchy_) activateComponent(c);
  return c;
}

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshActivation();
}

void SceneObject::refreshActivation() {
  const Transform* parent = transform_.parent();
  const bool should = activeSelf_ && !building_ && !destroyed_ && (parent ? parent->object().activeInHierarchy_ : true);
  if (should == activeInHierarchy_) return;
  if (should) runActivation();
  else runDeactivation();
}

// Parent before children, components in order. A hook may change the tree under us (deactivate a
// sibling, destroy a child), so each step re-checks before it goes on.
void SceneObject::runActivation() {
  activeInHierarchy_ = true;
  for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) activateComponent(*components_[i]);
  if (!activeInHierarchy_) return;
  const std::vector<Transform*> children = transform_.children();
  for (Transform* child : children) {
    if (!activeInHierarchy_) return;
    if (child->parent() == &transform_) child->object().refreshActivation();
  }
}

void SceneObject::runDeactivation() {
  activeInHierarchy_ = false;
  for (size_t i = 0; i < components_.size() && !activeInHierarchy_; ++i) {
    Component& c = *components_[i];
    // Routines stop with their object, not with a component switched off on its own.
    if (c.routineCount_ > 0) world().routines().stopOwnedBy(c);
    deactivateComponent(c);
  }
  const std::vector<Transform*> children = transform_.children();
  for (Transform* child : children)
    if (child->parent() == &transform_) child->object().refreshActivation();
}

void SceneObject::activateComponent(Component& c) {
  if (c.active_ || !c.enabled_ || c.destroyed_ || c.misconfigured_) return;
  if (!c.created_) {
    // Asked once: a component that fails it is never created, so never asked again.
    if (c.check_ && !c.check_->passes(c)) {
      c.misconfigured_ = true;
      return;
    }
    c.created_ = true;
    c.created();
    // created() may have switched the object or the component off.
    if (!activeInHierarchy_ || !c.enabled_ || c.active_) return;
  }
  c.active_ = true;
  world().enlist(c);
  c.activated();
}

void SceneObject::deactivateComponent(Component& c) {
  if (!c.active_) return;
  c.active_ = false;
  world().delist(c);
  c.deactivated();
  c.dropSubscriptions();
}

void destroy(SceneObject& object) { object.world().destroy(object); }
void destroyNow(SceneObject& object) { object.world().destroyNow(object); }

}  // namespace engine
