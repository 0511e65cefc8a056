#pragma once
// Animation clips: per-bone tracks of positions, rotations and scales, and events that call
// operations by name on the animated object's components when play passes their time.
#include <any>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/anim/skeleton.h"

namespace engine {

// The interpolations glTF defines. CubicSpline keys carry their own tangents.
enum class Interpolation { Linear, Step, CubicSpline };

template <class T>
struct Channel {
  Interpolation interpolation = Interpolation::Linear;
  std::vector<float> times;  // ascending
  // One value per key; CubicSpline keeps three per key: in tangent, value, out tangent.
  std::vector<T> values;

  bool empty() const { return times.empty(); }
  // Holds the first value before the first key and the last after the last key. Never
  // allocates: this runs per frame for every animated bone. Call only on a non-empty channel.
  T sample(float t) const;
  // What is wrong with the keys (times out of order, values not matching), or empty.
  std::string problem() const;
};

struct BoneTrack {
  std::string bone;
  Channel<Vec3> positions;
  Channel<Quat> rotations;
  Channel<Vec3> scales;

  // Overwrites the parts of `pose` this track animates and leaves the rest.
  void sample(float time, BonePose& pose) const;
  float lastKeyTime() const;
};

struct ClipEvent {
  float time = 0;
  std::string operation;
  std::variant<std::monostate, std::string, float, int> argument;
};

class AnimationClip {
 public:
  std::string name;
  float length = 0;
  bool loop = false;
  std::vector<BoneTrack> tracks;

  int trackIndex(std::string_view bone) const;
  // Length becomes the latest key or event time, for clips built in code.
  void fitLength();

  // Events stay sorted by time; events at one time keep the order they were added in.
  void addEvent(ClipEvent event);
  const std::vector<ClipEvent>& events() const { return events_; }
  // The argument as operations receive it (nullptr for none). Made when the event is added, so
  // firing an event copies nothing.
  const std::any* eventArgument(size_t index) const;

  // Calls fn(eventIndex) for every pass of an event's time while play moves from `from` to `to`
  // (seconds of play, not wrapped: a looping clip passes an event once per cycle). A pass at
  // exactly `to` counts, one at exactly `from` only with `includeFrom`: the first advance after
  // entering a state, so an event at the entry time fires once. Backward play mirrors it.
  // Passes come in the order play meets them.
  template <class Fn>
  void forEachEventPass(double from, double to, bool looping, bool includeFrom, Fn&& fn) const;

 private:
  std::vector<ClipEvent> events_;
  std::vector<std::any> eventArgs_;  // parallel to events_
};

template <class Fn>
void AnimationClip::forEachEventPass(double from, double to, bool looping, bool includeFrom, Fn&& fn) const {
  if (events_.empty()) return;
  const bool forward = to >= from;
  auto inside = [&](double p) {
    if (forward) return (p > from || (includeFrom && p == from)) && p <= to;
    return (p < from || (includeFrom && p == from)) && p >= to;
  };
  const size_t n = events_.size();
  if (!looping || length <= 0) {
    for (size_t k = 0; k < n; ++k) {
      const size_t i = forward ? k : n - 1 - k;
      if (inside(events_[i].time)) fn(i);
    }
    return;
  }
  const double len = length;
  const double lo = forward ? from : to;
  const double hi = forward ? to : from;
  // One cycle below, so an event at the very end of a cycle that ends exactly at `from` is seen.
  const long long first = static_cast<long long>(std::floor(lo / len)) - 1;
  const long long last = static_cast<long long>(std::floor(hi / len));
  for (long long c = 0; c <= last - first; ++c) {
    const long long cycle = forward ? first + c : last - c;
    for (size_t k = 0; k < n; ++k) {
      const size_t i = forward ? k : n - 1 - k;
      if (inside(static_cast<double>(cycle) * len + events_[i].time)) fn(i);
    }
  }
}

}  // namespace engine
