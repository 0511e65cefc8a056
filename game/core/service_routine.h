#pragma once
// Shared plumbing of the process-wide time services (timers, tweens): their routines run on the
// engine's own runner, which no scene owns, and their state is dropped when the world that ran
// them ends, so nothing of a finished world (callbacks into its objects) reaches the next one.
#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/platform/log.h"
#include "engine/scene/world.h"
#include "engine/time/routine.h"

namespace Quellan::detail {

class ServiceRunner {
 public:
  // `reset` runs when the world that last ran the routine ends.
  explicit ServiceRunner(void (*reset)()) : reset_(reset) {}

  // Starts the routine on the current world. False when no world runs; the routine is dropped.
  bool start(engine::Routine routine) {
    engine::World* w = engine::World::current();
    if (!w) return false;
    world_ = w;
    if (std::find(hooked_.begin(), hooked_.end(), w) == hooked_.end()) {
      hooked_.push_back(w);
      w->onShutdown([this, w] {
        hooked_.erase(std::remove(hooked_.begin(), hooked_.end(), w), hooked_.end());
        if (world_ == w) {
          world_ = nullptr;
          reset_();
        }
      });
    }
    w->routines().start(std::move(routine));
    return true;
  }

  engine::World* world() const { return world_; }

 private:
  void (*reset_)();
  engine::World* world_ = nullptr;
  std::vector<engine::World*> hooked_;
};

// Runs one callback of a service; a failure is logged and goes no further, so one bad callback
// neither stops the pass nor reaches whoever started the service's first pass. `describe` names
// the callback, and is only asked when something went wrong.
template <class D, class F, class... A>
void runGuarded(const D& describe, const F& fn, A&&... args) {
  if constexpr (std::is_constructible_v<bool, const F&>) {
    if (!static_cast<bool>(fn)) return;  // an empty callback
  }
  try {
    fn(std::forward<A>(args)...);
  } catch (const std::exception& e) {
    engine::log::error(describe() + " failed: " + e.what());
  } catch (...) {
    engine::log::error(describe() + " failed with an unknown error");
  }
}

}  // namespace Quellan::detail
