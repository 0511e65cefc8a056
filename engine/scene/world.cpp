/*
 * Runs the frame loop and tracks which components take part in it. A newly enlisted component
 * waits in a queue for its first frame, then joins one list per hook it has and remembers its slot
 * in each. Leaving a list blanks the slot, and the gap is closed after the next pass, so hooks may
 * switch components on and off while a list is walked. The queues for first frames and destroys
 * hold Refs instead of pointers, as their targets may be freed while waiting.
 */
#include "engine/scene/world.h"

#include <algorithm>

#include "engine/platform/trace.h"

namespace engine {

namespace {
World* g_current = nullptr;

// Both parameters are by value, so they live in the coroutine frame until the call is made.
Routine delayedCall(float seconds, std::function<void()> fn) {
  co_await Seconds{seconds};
  fn();
}
}  // namespace

World::World() : previous_(g_current) { g_current = this; }

World::~World() {
  // Scenes go first, with their lifecycle, while every service they may call still exists.
  auto& loaded = scenes_.loaded();
  while (!loaded.empty()) scenes_.unloadNow(*loaded.back());
  scheduler_.stopAll();
  for (auto& hook : shutdownHooks_) hook();
  // All services shut down before the first is freed, so one may still reach another here.
  for (auto& s : services_) s->shutdown();
  services_.clear();
  if (g_current == this) g_current = previous_;
}

World* World::current() { return g_current; }

void World::enlist(Component& c) {
  // A component joins the per-frame lists only after its first-frame moment, so its first
  // physics step, frame and late frame never come before firstFrame.
  if (!c.hadFirstFrame_) {
    firstFramePending_.push_back(Ref<Component>(&c));
    return;
  }
  // Must follow the order of HookList, as the list index picks the hook bit.
  static constexpr uint32_t bits[kListCount] = {kHookEveryFrame, kHookPhysicsStep, kHookLateFrame, kHookImmediateUi};
  for (int l = 0; l < kListCount; ++l) {
    // A slot of 0 or more means already listed, so enlisting twice does not make the hook run
    // twice.
    if (!(c.hooks_ & bits[l]) || c.hookSlot_[l] >= 0) continue;
    c.hookSlot_[l] = static_cast<int32_t>(lists_[l].size());
    lists_[l].push_back(&c);
  }
}

void World::delist(Component& c) {
  for (int l = 0; l < kListCount; ++l) {
    const int32_t slot = c.hookSlot_[l];
    if (slot < 0) continue;
    // Blanked, not erased: erasing would shift later entries under a running pass and make their
    // stored slots wrong.
    lists_[l][static_cast<size_t>(slot)] = nullptr;
    c.hookSlot_[l] = -1;
    listDirty_[l] = true;
  }
}

void World::callList(HookList list, void (Component::*hook)()) {
  auto& v = lists_[list];
  // Components enlisted during the pass wait for the next one.
  const size_t n = v.size();
  for (size_t i = 0; i < n; ++i)
    if (Component* c = v[i]) (c->*hook)();
  if (listDirty_[list]) compactList(list);
}

void World::compactList(HookList list) {
  auto& v = lists_[list];
  size_t out = 0;
  for (Component* c : v) {
    if (!c) continue;
    // Order is kept and slots follow the move: in [A, null, C], C goes from slot 2 to 1 and the
    // list shrinks to two.
    c->hookSlot_[list] = static_cast<int32_t>(out);
    v[out++] = c;
  }
  v.resize(out);
  listDirty_[list] = false;
}

void World::runFirstFrames() {
  if (firstFramePending_.empty()) return;
  std::vector<Ref<Component>> pending;
  // Components queued by a firstFrame hook land in the emptied list and wait for the next frame.
  pending.swap(firstFramePending_);
  for (auto& ref : pending) {
    Component* c = ref.get();
    if (!c || c->hadFirstFrame_ || !c->active_) continue;  // queued again when activated again
    // Set before the hook, so if the hook leads to another enlist, the component goes to the lists
    // and not back to the queue.
    c->hadFirstFrame_ = true;
    if (c->hooks_ & kHookFirstFrame) c->firstFrame();
    if (c->active_) enlist(*c);
  }
}

void World::step(double realDelta) {
  clock_.beginFrame(realDelta);
  trace::setFrame(clock_.frameCount());

  // A 0.05 s frame with a 0.02 s step and an empty accumulator runs two steps and carries 0.01 s
  // over.
  for (int n = clock_.duePhysicsSteps(); n > 0; --n) {
    clock_.setInPhysicsStep(true);
    callList(kPhysicsList, &Component::physicsStep);
    scheduler_.resume(Routine::Wait::PhysicsStep);
    forEachService([&](EngineService& s) { s.physicsStage(clock_.physicsStepLength()); });
    clock_.setInPhysicsStep(false);
  }

  forEachService([](EngineService& s) { s.inputStage(); });

  // Before the everyFrame pass takes its count, so a component gets both calls in the same frame.
  runFirstFrames();
  callList(kEveryFrameList, &Component::everyFrame);

  scheduler_.resume(Routine::Wait::NextFrame);
  scheduler_.resume(Routine::Wait::GameTime);
  scheduler_.resume(Routine::Wait::RealTime);

  forEachService([&](EngineService& s) { s.animationStage(clock_.frameTime()); });

  callList(kLateList, &Component::lateFrame);
  forEachService([](EngineService& s) { s.cameraStage(); });

  scenes_.update();

  forEachService([](EngineService& s) { s.renderStage(); });
  callList(kUiList, &Component::immediateUi);

  scheduler_.resume(Routine::Wait::EndOfFrame);

  runDeferredDestroys();
}

// Even with 0 seconds the routine suspends first, so `fn` is not run inside this call.
RoutineHandle World::callLater(float seconds, std::function<void()> fn, Component* owner) {
  if (owner) return owner->startRoutine(delayedCall(seconds, std::move(fn)));
  return scheduler_.start(delayedCall(seconds, std::move(fn)));
}

void World::destroy(SceneObject& object) {
  if (object.destroyed_ || object.destroyPending_) return;
  object.destroyPending_ = true;
  destroyQueue_.push_back(Ref<SceneObject>(&object));
}

void World::runDeferredDestroys() {
  // Destroy hooks may queue more; they go in the same pass.
  while (!destroyQueue_.empty()) {
    std::vector<Ref<SceneObject>> queue;
    queue.swap(destroyQueue_);
    for (auto& ref : queue)
      if (SceneObject* o = ref.get()) destroyNow(*o);
  }
}

void World::destroyNow(SceneObject& object) {
  if (object.destroyed_) return;
  std::vector<SceneObject*> subtree;
  struct Walk {
    static void gather(SceneObject& o, std::vector<SceneObject*>& out) {
      out.push_back(&o);
      for (Transform* c : o.transform().children()) gather(c->object(), out);
    }
  };
  // Parents come before their children in this list; the release below walks it backwards to free
  // children first.
  Walk::gather(object, subtree);
  // Marked first, so nothing in the subtree can be switched back on by a deactivated hook.
  for (SceneObject* o : subtree) o->destroyed_ = true;
  if (object.activeInHierarchy_) object.runDeactivation();
  for (SceneObject* o : subtree) {
    for (auto& c : o->components_) {
      // Routines stop before the destroyed hook, so none resumes on a component that has been torn
      // down.
      if (c->routineCount_ > 0) scheduler_.stopOwnedBy(*c);
      if (c->created_ && !c->destroyed_) {
        c->destroyed_ = true;
        c->destroyed();
      }
      // Components that were not created get the mark without the hook.
      c->destroyed_ = true;
    }
  }
  // After the hooks, which can still see the parent. Detaching the top is enough, as the rest goes
  // with it.
  object.transform().detachFromParent();
  Scene& scene = object.scene();
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) scene.release(**it);
}

}  // namespace engine
