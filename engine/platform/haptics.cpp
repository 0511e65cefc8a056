#include "engine/platform/haptics.h"

#include <mutex>
#include <utility>

#include "engine/platform/trace.h"

namespace engine::haptics {

namespace {

struct State {
  std::mutex mutex;
  std::vector<HapticPulse> recorded;
  Rumble rumble;
  bool suppressed = false;
};

// Never destroyed, like the trace's state: a pulse sent from another static's destructor still
// finds it.
State& state() {
  static State* s = [] {
    auto* st = new State;
    st->recorded.reserve(kKept);
    return st;
  }();
  return *s;
}

}  // namespace

std::string_view pulseName(HapticPulse pulse) {
  switch (pulse) {
    case HapticPulse::Light: return "light";
    case HapticPulse::Medium: return "medium";
    case HapticPulse::Success: return "success";
  }
  return "unknown";
}

RumbleShape shapeOf(HapticPulse pulse) {
  // Short and mostly on the high (light) motor for the taps; the success pulse leans on the heavy
  // motor and lasts long enough to be told apart from two quick taps.
  switch (pulse) {
    case HapticPulse::Light: return {0.0f, 0.35f, 25};
    case HapticPulse::Medium: return {0.3f, 0.6f, 45};
    case HapticPulse::Success: return {0.6f, 0.8f, 140};
  }
  return {0.0f, 0.0f, 0};
}

void pulse(HapticPulse p) {
  State& s = state();
  Rumble rumble;
  {
    std::lock_guard lock(s.mutex);
    {
      trace::Line line("haptic");
      line.add("pulse", pulseName(p));
      if (s.suppressed) line.add("suppressed", true);
    }
    if (s.suppressed) return;
    if (s.recorded.size() == kKept) {
      // The older half goes at once, so the cost per pulse stays constant on average.
      s.recorded.erase(s.recorded.begin(), s.recorded.begin() + kKept / 2);
    }
    s.recorded.push_back(p);
    if (!s.rumble) return;
    rumble = s.rumble;
  }
  // Called outside the lock: a rumble that pulses again, or replaces itself, must not deadlock.
  rumble(p);
}

void setRumble(Rumble rumble) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.rumble = std::move(rumble);
}

void setSuppressed(bool suppressed) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.suppressed = suppressed;
}

bool suppressed() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.suppressed;
}

std::vector<HapticPulse> takeRecorded() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  std::vector<HapticPulse> out;
  out.reserve(kKept);
  out.swap(s.recorded);
  return out;
}

}  // namespace engine::haptics
