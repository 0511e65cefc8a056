#pragma once
// Owns every suspended routine and resumes each in the frame stage its wait belongs to.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/handle.h"
#include "engine/time/routine.h"

namespace engine {

class Clock;
class Component;

class Scheduler {
 public:
  explicit Scheduler(const Clock& clock) : clock_(clock) {}
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the routine up to its first wait. With an owner, it stops when the owner's object is
  // deactivated or destroyed; without one it belongs to the engine and survives scene loads.
  RoutineHandle start(Routine routine, Component* owner = nullptr);
  bool running(uint64_t id) const;
  void stop(uint64_t id);
  void stopOwnedBy(const Component& owner);
  void stopAll();

  // Resumes the routines of one stage that are due. Waits filed during the pass wait for the
  // next pass of their stage.
  void resume(Routine::Wait stage);

  size_t count() const;

 private:
  friend void detail::fileWait(Routine::promise_type&, Routine::Wait, double);
  struct Entry {
    Routine::Handle handle;
    uint64_t id;
    HandleId owner;  // the owning component, or none
    bool dead;
  };
  void file(Routine::promise_type& p, Routine::Wait wait, double seconds);
  bool due(const Routine::promise_type& p, Routine::Wait stage) const;
  void finish(Entry& e);
  // Resumes one entry; returns false when the routine has ended.
  bool step(size_t index);
  void compact();
  Entry* find(uint64_t id);
  const Entry* find(uint64_t id) const;

  const Clock& clock_;
  std::vector<Entry> entries_;
  uint64_t nextId_ = 1;
  uint64_t pass_ = 0;
  std::vector<uint64_t> runningIds_;  // routines executing now: never destroyed under themselves
  int depth_ = 0;
  bool needsCompact_ = false;
};

}  // namespace engine
