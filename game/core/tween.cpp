#include "game/core/tween.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/log.h"
#include "engine/scene/world.h"
#include "game/core/service_routine.h"

namespace Quellan {

namespace {

constexpr int kFirstId = 100000;
constexpr int kIdEnd = 999999;  // excluded

void resetState();

// A tween and whether it is still running. Stopped or finished entries are only marked during a
// pass and swept out once at its end, so a pass costs the same per tween however many there are.
struct Entry {
  TweenData data;
  bool running = true;
};

struct State {
  // Shared, so an entry that a callback stops or that finishes stays valid while its own
  // callbacks still run; oldest first.
  std::vector<std::shared_ptr<Entry>> _tweens;
  bool _working = false;
  uint64_t generation = 0;
  // Kept across worlds: an identifier a component still holds from the last world must not
  // stop a tween of the next one.
  int nextId = kFirstId;
  detail::ServiceRunner runner{&resetState};
};

State& state() {
  static State* s = new State;  // never destroyed: see game_timer.cpp
  return *s;
}

void resetState() {
  State& s = state();
  s._tweens.clear();
  s._working = false;
  ++s.generation;
}

struct WorkingMark {
  uint64_t generation;
  ~WorkingMark() {
    if (state().generation == generation) state()._working = false;
  }
};

std::string describe(const TweenData& t, const char* callback) { return "tween " + std::to_string(t.ID) + ": " + callback; }

void sweepStopped(std::vector<std::shared_ptr<Entry>>& tweens) {
  std::erase_if(tweens, [](const std::shared_ptr<Entry>& e) { return !e->running; });
}

engine::Routine work(engine::World& world, uint64_t generation) {
  State& s = state();
  if (s._working) co_return;
  s._working = true;
  WorkingMark mark{generation};
  const engine::Clock& clock = world.clock();
  std::vector<std::shared_ptr<Entry>> pass;
  for (;;) {
    if (s.generation != generation || s._tweens.empty()) co_return;
    // Only the tweens there at the start of the pass, newest first; the running mark tells
    // whether a callback has stopped one before its visit.
    pass.assign(s._tweens.begin(), s._tweens.end());
    for (auto it = pass.rbegin(); it != pass.rend(); ++it) {
      Entry& e = **it;
      if (!e.running) continue;
      TweenData& t = e.data;
      const float now = clock.realTime();
      if (t.Duration <= 0 || now > t.End()) {
        // Out of the list first: whatever the last callbacks do, this tween is over.
        e.running = false;
        detail::runGuarded([&] { return describe(t, "OnStep"); }, t.OnStep, t.To);
        detail::runGuarded([&] { return describe(t, "OnFinish"); }, t.OnFinish);
      } else if (t.OnStep) {
        detail::runGuarded([&] { return describe(t, "OnStep"); }, [&] { t.OnStep(t.Operation(t, clock.realTime())); });
      }
      if (s.generation != generation) co_return;
    }
    pass.clear();
    sweepStopped(s._tweens);
    co_await engine::NextFrame{};
  }
}

engine::World* clockWorld() {
  State& s = state();
  if (s._working && s.runner.world()) return s.runner.world();
  return engine::World::current();
}

bool idInUse(int id) {
  const auto& tweens = state()._tweens;
  return std::any_of(tweens.begin(), tweens.end(), [id](const auto& e) { return e->running && e->data.ID == id; });
}

// Takes the next free identifier and stamps the start; false when there is no clock to glide on.
bool prepare(TweenData& d) {
  engine::World* world = clockWorld();
  if (!world) {
    engine::log::error("a tween was not begun: no world is running");
    return false;
  }
  // Handed out in turn, not drawn from the game's random stream: a cosmetic glide added or taken
  // away must not shift the draws that lay out a seed's levels and fights. Skipped while taken
  // (after a wrap, by a long glide), so stopping by identifier never hits someone else's tween.
  State& s = state();
  do {
    d.ID = s.nextId;
    s.nextId = s.nextId + 1 == kIdEnd ? kFirstId : s.nextId + 1;
  } while (idInUse(d.ID));
  d.Start = world->clock().realTime();
  return true;
}

template <class V>
V lerpOf(const TweenData& tween, float time) {
  const V& from = std::get<V>(tween.From);
  const V& to = std::get<V>(tween.To);
  float t = tween.Duration > 0 ? (time - tween.Start) / tween.Duration : 1.0f;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return from + (to - from) * t;
}

}  // namespace

TweenValue TweenOps::FloatLerp(const TweenData& tween, float time) { return lerpOf<float>(tween, time); }
TweenValue TweenOps::ColorLerp(const TweenData& tween, float time) { return lerpOf<engine::Vec4>(tween, time); }
TweenValue TweenOps::Vector2Lerp(const TweenData& tween, float time) { return lerpOf<engine::Vec2>(tween, time); }
TweenValue TweenOps::Vector3Lerp(const TweenData& tween, float time) { return lerpOf<engine::Vec3>(tween, time); }

int Tween::Lerp(float from, float to, float duration, std::function<void(float)> onStep, std::function<void()> onFinish) {
  TweenData d;
  d.From = from;
  d.To = to;
  d.Duration = duration;
  if (onStep) d.OnStep = [f = std::move(onStep)](const TweenValue& v) { f(std::get<float>(v)); };
  d.OnFinish = std::move(onFinish);
  d.Operation = &TweenOps::FloatLerp;
  if (!prepare(d)) return -1;
  const int id = d.ID;
  AddTween(std::move(d));
  return id;
}

int Tween::Lerp(const engine::Vec4& from, const engine::Vec4& to, float duration, std::function<void(const engine::Vec4&)> onStep,
                std::function<void()> onFinish) {
  TweenData d;
  d.From = from;
  d.To = to;
  d.Duration = duration;
  if (onStep) d.OnStep = [f = std::move(onStep)](const TweenValue& v) { f(std::get<engine::Vec4>(v)); };
  d.OnFinish = std::move(onFinish);
  d.Operation = &TweenOps::ColorLerp;
  if (!prepare(d)) return -1;
  const int id = d.ID;
  AddTween(std::move(d));
  return id;
}

bool Tween::StopTween(int ID) {
  auto& tweens = state()._tweens;
  auto it = std::find_if(tweens.begin(), tweens.end(), [ID](const auto& e) { return e->running && e->data.ID == ID; });
  if (it == tweens.end()) return false;
  (*it)->running = false;
  // While a pass runs its sweep takes the entry out; outside one nothing else would.
  if (!state()._working) tweens.erase(it);
  return true;
}

void Tween::AddTween(TweenData data) {
  State& s = state();
  s._tweens.push_back(std::make_shared<Entry>(Entry{std::move(data)}));
  if (!s._working) s.runner.start(work(*clockWorld(), s.generation));
}

// --- Glide ---------------------------------------------------------------------------------------

namespace {
// Stands in for the identifier while Lerp runs: a glide that ends within its own first pass
// (a duration of 0 begun while idle) has finished before its identifier is known.
constexpr int kBeginning = -2;
}  // namespace

Glide::Glide() : _state(std::make_shared<State>()) {}

Glide::~Glide() { Stop(); }

int Glide::To(float from, float to, float duration, std::function<void(float)> onStep, std::function<void()> onFinish) {
  Stop();
  const uint64_t turn = _state->turn;
  _state->id = kBeginning;
  // The callbacks share the state, so they never reach into a Glide that has gone; a stopped
  // glide gets no callbacks, and the turn keeps a late one from touching its successor's state.
  const int id = Tween::Lerp(
      from, to, duration,
      [state = _state, turn, step = std::move(onStep)](float v) {
        if (state->turn == turn) state->shown = v;
        if (step) step(v);
      },
      [state = _state, turn, finish = std::move(onFinish)] {
        if (state->turn == turn) state->id = -1;
        if (finish) finish();
      });
  if (_state->turn == turn && _state->id == kBeginning) _state->id = id;
  return id;
}

void Glide::Stop() {
  if (_state->id >= 0) Tween::StopTween(_state->id);
  _state->id = -1;
  ++_state->turn;
}

bool Glide::Running() const { return _state->id != -1; }

std::optional<float> Glide::Shown() const { return _state->shown; }

}  // namespace Quellan
