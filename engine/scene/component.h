#pragma once
// The base of everything attached to a scene object. Every hook is optional; the world calls only
// the per-frame hooks a type really overrides (see hookMaskOf), so an idle component costs nothing.
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/scene/handle.h"
#include "engine/time/routine.h"

namespace engine {

class Collider;
struct Contact;
struct MoverHit;
class SceneObject;
class Transform;
class World;

// Per-frame hooks, one bit each, so the world keeps one call list per hook.
enum HookBits : uint32_t {
  kHookFirstFrame = 1u << 0,
  kHookEveryFrame = 1u << 1,
  kHookPhysicsStep = 1u << 2,
  kHookLateFrame = 1u << 3,
  kHookImmediateUi = 1u << 4,
  kHookAll = 0x1fu,
};

class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  World& world() const;
  HandleId handle() const { return handle_; }

  // A disabled component keeps its place but gets no hooks; enabling it again activates it.
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const { return active_; }
  bool wasCreated() const { return created_; }

  // Runs the routine at once up to its first wait. It stops when this object is deactivated or
  // destroyed.
  RoutineHandle startRoutine(Routine routine);

  // Lifecycle, in the order the world calls them.
  virtual void created() {}
  virtual void activated() {}
  virtual void deactivated() {}
  virtual void firstFrame() {}
  virtual void everyFrame() {}
  virtual void physicsStep() {}
  virtual void lateFrame() {}
  virtual void destroyed() {}
  virtual void immediateUi() {}
  // Physics notifications; the collider or contact names the other side.
  virtual void triggerEnter(Collider&) {}
  virtual void triggerLeave(Collider&) {}
  virtual void contactBegin(const Contact&) {}
  virtual void contactEnd(const Contact&) {}
  virtual void moverHit(const MoverHit&) {}

 private:
  friend class SceneObject;
  friend class World;
  friend class Scheduler;

  SceneObject* object_ = nullptr;
  HandleId handle_{};
  uint32_t hooks_ = kHookAll;
  bool enabled_ = true;
  bool active_ = false;    // activated and not yet deactivated
  bool created_ = false;
  bool hadFirstFrame_ = false;
  bool destroyed_ = false;
  int routineCount_ = 0;   // routines owned, so deactivation scans the scheduler only when needed
  int32_t hookSlot_[4] = {-1, -1, -1, -1};  // positions in the world's per-hook call lists
};

// Which per-frame hooks T overrides: a member pointer to an inherited function still has the base's
// type, an override has T's (or an intermediate base's).
template <class T>
constexpr uint32_t hookMaskOf() {
  uint32_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::firstFrame), void (Component::*)()>) m |= kHookFirstFrame;
  if constexpr (!std::is_same_v<decltype(&T::everyFrame), void (Component::*)()>) m |= kHookEveryFrame;
  if constexpr (!std::is_same_v<decltype(&T::physicsStep), void (Component::*)()>) m |= kHookPhysicsStep;
  if constexpr (!std::is_same_v<decltype(&T::lateFrame), void (Component::*)()>) m |= kHookLateFrame;
  if constexpr (!std::is_same_v<decltype(&T::immediateUi), void (Component::*)()>) m |= kHookImmediateUi;
  return m;
}

}  // namespace engine
