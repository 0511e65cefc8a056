#pragma once
// The base of everything attached to a scene object. Every hook is optional; the world calls only
// the per-frame hooks a type really overrides (see hookMaskOf), so an idle component costs nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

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

// What a component built from content needs before it may run: the fields its content must give
// and the components it takes from its own object. The scene asks when the component is created,
// before its created hook; the type registry answers (it reports what is missing, once). A
// component that fails it never runs: no hook, no operation by name.
class CreationCheck {
 public:
  virtual bool passes(Component& component) const = 0;

 protected:
  ~CreationCheck() = default;
};

template <class S, class L>
concept EventLike = requires(S& s, const L& l) {
  s.subscribe(l);
  s.unsubscribe(l);
};
template <class S, class L>
concept ChannelLike = requires(S& s, const L& l) {
  s.AddListener(l);
  s.RemoveListener(l);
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
  // Its content left out something it cannot work without (see CreationCheck): it never runs.
  bool misconfigured() const { return misconfigured_; }

  // Runs the routine at once up to its first wait. It stops when this object is deactivated or
  // destroyed.
  RoutineHandle startRoutine(Routine routine);

  // Subscribes `listener` to `source` (an Event, a WiredEvent or a channel, or a pointer to one:
  // a null pointer subscribes nothing) until this component is deactivated, when the engine
  // unsubscribes everything in the order it was subscribed, after the deactivated hook. Only for
  // sources that outlive the component's activity: an asset's (assets live until exit) or this
  // component's own. Call it while active, from activated() on.
  template <class Source, class Listener>
  void listen(Source& source, Listener listener);
  template <class Source, class Listener>
  void listen(Source* source, Listener listener) {
    if (source) listen(*source, std::move(listener));
  }
  // An event of another component, which may be destroyed first: it is only unsubscribed from
  // while that component still exists, and a component already gone is not subscribed to.
  template <class Owner, class Source, class Listener>
  void listen(const Ref<Owner>& owner, Source Owner::*event, Listener listener);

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

  bool mayListen() const;
  void dropSubscriptions();

  SceneObject* object_ = nullptr;
  const CreationCheck* check_ = nullptr;  // the registry's, for components built from content
  std::vector<std::function<void()>> unsubscribes_;
  HandleId handle_{};
  uint32_t hooks_ = kHookAll;
  bool enabled_ = true;
  bool active_ = false;  // activated and not yet deactivated
  bool created_ = false;
  bool hadFirstFrame_ = false;
  bool destroyed_ = false;
  bool misconfigured_ = false;
  int routineCount_ = 0;                    // routines owned, so deactivation scans the scheduler only when needed
  int32_t hookSlot_[4] = {-1, -1, -1, -1};  // positions in the world's per-hook call lists
};

namespace detail {
template <class Source, class Listener>
void subscribe(Source& source, const Listener& l) {
  if constexpr (EventLike<Source, Listener>) source.subscribe(l);
  else source.AddListener(l);
}
template <class Source, class Listener>
void unsubscribe(Source& source, const Listener& l) {
  if constexpr (EventLike<Source, Listener>) source.unsubscribe(l);
  else source.RemoveListener(l);
}
}  // namespace detail

template <class Source, class Listener>
void Component::listen(Source& source, Listener listener) {
  static_assert(EventLike<Source, Listener> || ChannelLike<Source, Listener>, "listen() takes an event or a channel");
  if (!mayListen()) return;
  detail::subscribe(source, listener);
  unsubscribes_.push_back([&source, l = std::move(listener)] { detail::unsubscribe(source, l); });
}

template <class Owner, class Source, class Listener>
void Component::listen(const Ref<Owner>& owner, Source Owner::*event, Listener listener) {
  static_assert(EventLike<Source, Listener> || ChannelLike<Source, Listener>, "listen() takes an event or a channel");
  Owner* o = owner.get();
  if (!o || !mayListen()) return;
  detail::subscribe(o->*event, listener);
  unsubscribes_.push_back([owner, event, l = std::move(listener)] {
    if (Owner* alive = owner.get()) detail::unsubscribe(alive->*event, l);
  });
}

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
