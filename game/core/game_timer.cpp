#include "game/core/game_timer.h"

#include <cstdint>
#include <vector>

#include "engine/platform/log.h"
#include "engine/scene/world.h"
#include "game/core/service_routine.h"

namespace Quellan {

namespace {

struct Entry {
  Timer timer;
  // Removal goes by entry, not by name: a finished or cancelled timer must not take along a
  // timer of the same name that was started after it.
  bool finished = false;
  bool cancelled = false;
  bool ended() const { return finished || cancelled; }
};

void resetState();

struct State {
  bool _isRunning = false;
  std::vector<Entry> _timers;     // active, in order of activation
  std::vector<Entry> _toBeAdded;  // created since the last pass
  // A routine clears _isRunning on its way out only if no reset came in between.
  uint64_t generation = 0;
  detail::ServiceRunner runner{&resetState};
};

State& state() {
  static State* s = new State;  // never destroyed: a timer callback may run from another static's teardown
  return *s;
}

void resetState() {
  State& s = state();
  s._isRunning = false;
  s._timers.clear();
  s._toBeAdded.clear();
  ++s.generation;
}

std::string describe(const Timer& t, const char* callback) { return "timer \"" + t.Name + "\": " + callback; }

void removeEnded(std::vector<Entry>& timers) {
  std::erase_if(timers, [](const Entry& e) { return e.ended(); });
}

// Marks the service idle when the routine ends for any reason: done, failed or stopped with its
// world.
struct RunningMark {
  uint64_t generation;
  ~RunningMark() {
    if (state().generation == generation) state()._isRunning = false;
  }
};

engine::Routine run(engine::World& world, uint64_t generation) {
  State& s = state();
  const engine::Clock& clock = world.clock();
  s._isRunning = true;
  RunningMark mark{generation};
  float lastReal = clock.realTime();
  float lastScaled = clock.gameTime();
  for (;;) {
    if (s.generation != generation) co_return;
    if (s._timers.empty() && s._toBeAdded.empty()) co_return;

    for (Entry& e : s._toBeAdded) s._timers.push_back(std::move(e));
    s._toBeAdded.clear();
    removeEnded(s._timers);

    const float nowReal = clock.realTime();
    const float nowScaled = clock.gameTime();
    // Callbacks may create and cancel timers; that only touches _toBeAdded and the marks, never
    // the shape of _timers, so indexes stay good through the walk.
    for (size_t i = 0; i < s._timers.size(); ++i) {
      Entry& e = s._timers[i];
      if (e.finished) continue;
      const float now = e.timer.TimeScaled ? nowScaled : nowReal;
      if (e.timer.End < now) {
        e.finished = true;
        detail::runGuarded([&] { return describe(s._timers[i].timer, "OnFinish"); }, e.timer.OnFinish);
      } else if (e.timer.OnTick) {
        const float last = e.timer.TimeScaled ? lastScaled : lastReal;
        const TickInfo info(e.timer.Name, e.timer.Start, e.timer.End, now, now - last);
        detail::runGuarded([&] { return describe(s._timers[i].timer, "OnTick"); }, e.timer.OnTick, info);
      }
      if (s.generation != generation) co_return;  // the world went away under a callback
    }
    removeEnded(s._timers);

    lastReal = clock.realTime();
    lastScaled = clock.gameTime();
    co_await engine::NextFrame{};
  }
}

}  // namespace

void GameTimer::CreateTimer(const std::string& name, float duration, Callback onFinish, TickCallback onTick, Callback onCancle,
                            bool useScaledTime) {
  engine::World* world = engine::World::current();
  State& s = state();
  if (s._isRunning && s.runner.world()) world = s.runner.world();
  if (!world) {
    engine::log::error("timer \"" + name + "\" was not created: no world is running");
    return;
  }
  const float now = useScaledTime ? world->clock().gameTime() : world->clock().realTime();
  Timer t(name, now, now + duration, useScaledTime);
  t.OnTick = std::move(onTick);
  t.OnFinish = std::move(onFinish);
  t.OnCancle = std::move(onCancle);
  s._toBeAdded.push_back(Entry{std::move(t)});
  if (!s._isRunning) s.runner.start(run(*world, s.generation));
}

void GameTimer::CancleTimer(const std::string& name) {
  State& s = state();
  // The newest timer of the name that has not ended yet; waiting timers are newer than active ones.
  Timer* target = nullptr;
  for (Entry& e : s._timers)
    if (!e.ended() && e.timer.Name == name) target = &e.timer;
  for (Entry& e : s._toBeAdded)
    if (e.timer.Name == name) target = &e.timer;
  if (!target) return;

  // Taken out before the call, so a timer that OnCancle starts under the same name is left alone.
  Callback onCancle = std::move(target->OnCancle);
  const std::string what = "timer \"" + name + "\": OnCancle";
  for (Entry& e : s._timers)
    if (!e.finished && e.timer.Name == name) e.cancelled = true;
  std::erase_if(s._toBeAdded, [&](const Entry& e) { return e.timer.Name == name; });
  detail::runGuarded([&]() -> const std::string& { return what; }, onCancle);
}

}  // namespace Quellan
