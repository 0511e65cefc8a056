#pragma once
// The world: clock, routines, scenes, engine services and the frame loop that drives them.
//
// One frame, in this order:
//   1. clocks advance (real delta capped, times the time scale)
//   2. physics steps, while the accumulator holds one: component physicsStep, routines waiting for a
//      physics step, then each service's physics stage (the physics world steps and reports)
//   3. input services
//   4. firstFrame for components that have not had it, then everyFrame
//   5. routines waiting for the next frame or for game or real seconds (delayed calls are routines)
//   6. animation services
//   7. lateFrame, then camera services
//   8. the scene loader
//   9. render services and immediate-mode UI
//  10. routines waiting for the end of the frame
//  11. deferred destroys
#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/time/clock.h"
#include "engine/time/scheduler.h"

namespace engine {

// An engine service (physics, input, animation, camera, rendering) takes part in the frame loop
// through these stages; each is optional.
class EngineService {
 public:
  virtual ~EngineService() = default;
  virtual void physicsStage(float /*stepLength*/) {}
  virtual void inputStage() {}
  virtual void animationStage(float /*frameTime*/) {}
  virtual void cameraStage() {}
  virtual void renderStage() {}
  // Called before the world's scenes go away, so services can drop what they hold of them.
  virtual void shutdown() {}
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world that runs; static services such as timers find their scheduler here.
  static World* current();

  Clock& clock() { return clock_; }
  const Clock& clock() const { return clock_; }
  Scheduler& routines() { return scheduler_; }
  SceneManager& scenes() { return scenes_; }

  // Runs one frame with this much real time since the last one.
  void step(double realDelta);
  int64_t frame() const { return clock_.frameCount(); }

  // A service runs its stages in the order of adding.
  template <class S, class... Args>
  S& addService(Args&&... args) {
    auto s = std::make_unique<S>(std::forward<Args>(args)...);
    S& ref = *s;
    services_.push_back(std::move(s));
    serviceByType_[std::type_index(typeid(S))] = &ref;
    return ref;
  }
  template <class S>
  S* service() const {
    auto it = serviceByType_.find(std::type_index(typeid(S)));
    return it == serviceByType_.end() ? nullptr : static_cast<S*>(it->second);
  }

  // Calls `fn` after `seconds` of game time; with an owner it is dropped when the owner's object
  // is deactivated or destroyed.
  RoutineHandle callLater(float seconds, std::function<void()> fn, Component* owner = nullptr);

  // Deferred destroys run at the end of the frame; destroyNow runs at once.
  void destroy(SceneObject& object);
  void destroyNow(SceneObject& object);

  // Quit requests from the game (a quit button, Escape); the program's loop reads them.
  void requestQuit(int status = 0) {
    quitRequested_ = true;
    quitStatus_ = status;
  }
  bool quitRequested() const { return quitRequested_; }
  int quitStatus() const { return quitStatus_; }

  // Called by teardown hooks of process-wide services (timers, tweens) that keep state beyond a
  // world; each runs once when the world is destroyed.
  void onShutdown(std::function<void()> fn) { shutdownHooks_.push_back(std::move(fn)); }

 private:
  friend class SceneObject;
  friend class Component;

  enum HookList { kEveryFrameList, kPhysicsList, kLateList, kUiList, kListCount };
  void enlist(Component& c);
  void delist(Component& c);
  void callList(HookList list, void (Component::*hook)());
  void compactList(HookList list);
  void runFirstFrames();
  void runDeferredDestroys();
  // By index: a service added during a stage (a lazy of() in a callback) must not invalidate the
  // walk. It takes part from the next stage on.
  template <class Fn>
  void forEachService(Fn fn) {
    const size_t n = services_.size();
    for (size_t i = 0; i < n; ++i) fn(*services_[i]);
  }

  Clock clock_;
  Scheduler scheduler_{clock_};
  SceneManager scenes_{*this};
  std::vector<std::unique_ptr<EngineService>> services_;
  std::unordered_map<std::type_index, EngineService*> serviceByType_;

  std::vector<Component*> lists_[kListCount];
  bool listDirty_[kListCount] = {};
  std::vector<Ref<Component>> firstFramePending_;
  std::vector<Ref<SceneObject>> destroyQueue_;
  std::vector<std::function<void()>> shutdownHooks_;
  World* previous_ = nullptr;
  bool quitRequested_ = false;
  int quitStatus_ = 0;
};

}  // namespace engine
