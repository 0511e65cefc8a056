/*
 * Runs coroutines in stages: start() moves a Routine's handle into entries_ and steps it to its
 * first wait, file() records that wait in the promise, and resume() steps the entries whose wait
 * has come due. A step can re-enter the scheduler, so depth_ and runningIds_ track what is
 * executing. Ended entries are only marked dead at first; compact() erases them once no step is on
 * the stack, which keeps the indices held by step() and resume() valid.
 */
#include "engine/time/scheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/platform/log.h"
#include "engine/scene/component.h"
#include "engine/scene/world.h"
#include "engine/time/clock.h"

namespace engine {

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();  // never started
}

bool RoutineHandle::running() const { return scheduler_ && scheduler_->running(id_); }
void RoutineHandle::stop() {
  if (scheduler_) scheduler_->stop(id_);
}

void detail::fileWait(Routine::promise_type& p, Routine::Wait wait, double seconds) { p.scheduler->file(p, wait, seconds); }

Scheduler::~Scheduler() { stopAll(); }

// Stamps the wait with the current frame and pass for due() to compare later. A GameTime wait of
// 0.5 filed at 2.0 gets wakeAt 2.5; waits that aren't timed leave wakeAt as it was.
void Scheduler::file(Routine::promise_type& p, Routine::Wait wait, double seconds) {
  p.wait = wait;
  p.filedFrame = clock_.frameCount();
  p.filedPass = pass_;
  if (wait == Routine::Wait::GameTime) p.wakeAt = clock_.gameTimeExact() + seconds;
  else if (wait == Routine::Wait::RealTime) p.wakeAt = clock_.realTimeExact() + seconds;
}

static Component* ownerOf(HandleId owner) { return owner.generation ? static_cast<Component*>(handles::resolve(owner)) : nullptr; }

RoutineHandle Scheduler::start(Routine routine, Component* owner) {
  if (!routine.valid()) return {};
  Routine::Handle h = routine.release();
  const uint64_t id = nextId_++;
  h.promise().scheduler = this;
  h.promise().id = id;
  entries_.push_back({h, id, owner ? owner->handle() : HandleId{}, false});
  // Counted before the first step, because a routine that ends at once has finish() take the count
  // down again.
  if (owner) ++owner->routineCount_;
  step(entries_.size() - 1);
  if (depth_ == 0 && needsCompact_) compact();
  return {this, id};
}

bool Scheduler::step(size_t index) {
  Routine::Handle h = entries_[index].handle;
  const uint64_t id = entries_[index].id;
  runningIds_.push_back(id);
  ++depth_;
  h.resume();
  --depth_;
  runningIds_.pop_back();
  // The vector may have grown during the resume: look the entry up again by position.
  Entry& e = entries_[index];
  // A stop() during the resume only set dead, so the coroutine is destroyed here, now that it has
  // suspended.
  if (e.dead || h.done()) {
    finish(e);
    return false;
  }
  return true;
}

void Scheduler::finish(Entry& e) {
  if (!e.handle) return;
  if (e.handle.done() && e.handle.promise().error) {
    try {
      std::rethrow_exception(e.handle.promise().error);
    } catch (const std::exception& ex) {
      log::error(std::string("a routine failed: ") + ex.what());
    } catch (...) {
      log::error("a routine failed with an unknown error");
    }
  }
  if (Component* owner = ownerOf(e.owner)) --owner->routineCount_;
  Routine::Handle h = e.handle;
  // The entry is emptied and marked dead before the destroy, so a destructor in the coroutine that
  // calls stop() no longer finds it. Nothing may use e after the destroy, as entries_ could have
  // grown.
  e.handle = {};
  e.dead = true;
  needsCompact_ = true;
  h.destroy();
}

Scheduler::Entry* Scheduler::find(uint64_t id) {
  for (Entry& e : entries_)
    if (e.id == id && !e.dead) return &e;
  return nullptr;
}
const Scheduler::Entry* Scheduler::find(uint64_t id) const { return const_cast<Scheduler*>(this)->find(id); }

bool Scheduler::running(uint64_t id) const { return find(id) != nullptr; }

void Scheduler::stop(uint64_t id) {
  Entry* e = find(id);
  if (!e) return;
  if (std::find(runningIds_.begin(), runningIds_.end(), id) != runningIds_.end()) {
    e->dead = true;  // destroyed as soon as it suspends
    return;
  }
  finish(*e);
}

void Scheduler::stopOwnedBy(const Component& owner) {
  const HandleId h = owner.handle();
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].dead && entries_[i].owner == h) stop(entries_[i].id);
}

void Scheduler::stopAll() {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].dead) stop(entries_[i].id);
  if (depth_ == 0) compact();
}

bool Scheduler::due(const Routine::promise_type& p, Routine::Wait stage) const {
  // resume() raises pass_ first, so a wait filed in pass 7 can be due in pass 8, but one filed
  // during pass 8 cannot. The frame tests below make even a wait of 0 seconds last until a later
  // frame.
  if (p.wait != stage || p.filedPass >= pass_) return false;
  switch (stage) {
    case Routine::Wait::NextFrame: return p.filedFrame < clock_.frameCount();
    case Routine::Wait::GameTime: return p.filedFrame < clock_.frameCount() && clock_.gameTimeExact() >= p.wakeAt;
    case Routine::Wait::RealTime: return p.filedFrame < clock_.frameCount() && clock_.realTimeExact() >= p.wakeAt;
    default: return true;
  }
}

void Scheduler::resume(Routine::Wait stage) {
  ++pass_;
  // Routines started during this pass land at n or beyond and are skipped; start() has already run
  // them to their first wait.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    if (entries_[i].dead) continue;
    if (!due(entries_[i].handle.promise(), stage)) continue;
    step(i);
  }
  if (depth_ == 0 && needsCompact_) compact();
}

void Scheduler::compact() {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }), entries_.end());
  needsCompact_ = false;
}

size_t Scheduler::count() const {
  size_t n = 0;
  for (const Entry& e : entries_) n += e.dead ? 0 : 1;
  return n;
}

}  // namespace engine
