#pragma once
// A scene object: name, tag, layer, static and active flags, one transform and an ordered list of
// components. Objects belong to a scene, which owns them; everything else refers to them by Ref.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/transform.h"

namespace engine {

class Scene;
class World;

class SceneObject {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer);  // 0..31
  bool isStatic() const { return static_; }
  void setStatic(bool s) { static_ = s; }

  bool activeSelf() const { return activeSelf_; }
  // Active when it and all its ancestors are active (and it is not being built or destroyed).
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  World& world() const;
  HandleId handle() const { return handle_; }
  bool isDestroyed() const { return destroyed_; }
  bool destroyPending() const { return destroyPending_; }

  // Adds a component. On an object that is active and not being built, it is created and activated
  // before this returns.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c), hookMaskOf<T>());
    return ref;
  }
  // `check`, when given, is asked before the component is created (see CreationCheck).
  Component& attach(std::unique_ptr<Component> component, uint32_t hooks = kHookAll, const CreationCheck* check = nullptr);

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void getComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  // Depth first, this object first, children in order.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  // This object, then each ancestor up to the root.
  template <class T>
  T* getComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // The object's path from its scene root, names joined by '/'.
  std::string path() const;

 private:
  friend class Scene;
  friend class World;
  friend class Transform;
  friend class Component;

  // Recomputes activeInHierarchy for this subtree and runs the lifecycle where it changed.
  void refreshActivation();
  void runActivation();
  void runDeactivation();
  void activateComponent(Component& c);
  void deactivateComponent(Component& c);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  HandleId handle_{};
  int layer_ = 0;
  size_t storageIndex_ = 0;  // position in the scene's object storage
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool building_ = false;  // under construction: no lifecycle until the build finishes
  bool destroyPending_ = false;
  bool destroyed_ = false;
  bool static_ = false;
};

template <class T>
T* SceneObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = getComponent<T>()) return t;
  for (Transform* child : transform_.children())
    if (T* t = child->object().getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void SceneObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  getComponents<T>(out);
  for (Transform* child : transform_.children()) child->object().getComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* SceneObject::getComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (T* c = t->object().getComponent<T>()) return c;
  return nullptr;
}

namespace detail {
template <class T>
T* fromSlotPointer(void* p) {
  if (!p) return nullptr;
  if constexpr (std::is_base_of_v<Component, T>) {
    // The generation check already proved the slot still holds what the Ref was made from.
    return static_cast<T*>(static_cast<Component*>(p));
  } else if constexpr (std::is_same_v<T, Transform> || std::is_same_v<T, const Transform>) {
    return &static_cast<SceneObject*>(p)->transform();
  } else {
    return static_cast<SceneObject*>(p);
  }
}
inline HandleId handleOf(const Component* c) { return c->handle(); }
inline HandleId handleOf(const SceneObject* o) { return o->handle(); }
inline HandleId handleOf(const Transform* t) { return t->object().handle(); }
}  // namespace detail

// Destroys at the end of the frame: the object and its children are deactivated (their deactivated
// hooks run), then every component that was created gets destroyed, then the objects are freed.
void destroy(SceneObject& object);
// The same, at once.
void destroyNow(SceneObject& object);

}  // namespace engine
