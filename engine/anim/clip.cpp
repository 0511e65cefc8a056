/*
 * Turns a clip's keys into poses and keeps its events in order. BoneTrack::sample() asks its
 * non-empty channels for a value, and Channel::sample() finds the keys around the time and blends
 * them; Vec3 and Quat share that code through the mixValues() and finish() overloads.
 * AnimationClip holds events and their ready-made arguments in two vectors that addEvent() changes
 * together, so one index serves both.
 */
#include "engine/anim/clip.h"

#include <algorithm>

namespace engine {
namespace {

Vec3 mixValues(const Vec3& a, const Vec3& b, float s) { return glm::mix(a, b, s); }
Quat mixValues(const Quat& a, const Quat& b, float s) { return glm::slerp(a, b, s); }

Vec3 finish(const Vec3& v) { return v; }
// Cubic splines and hand-written keys leave quaternions off unit length.
Quat finish(const Quat& q) { return glm::normalize(q); }

}  // namespace

template <class T>
T Channel<T>::sample(float t) const {
  const bool cubic = interpolation == Interpolation::CubicSpline;
  // Cubic keys sit in groups of three: key 2 has its in tangent at 6, its value at 7 and its out
  // tangent at 8.
  auto value = [&](size_t key) -> const T& { return values[cubic ? key * 3 + 1 : key]; };
  const size_t n = times.size();
  if (n == 1 || t <= times.front()) return value(0);
  if (t >= times.back()) return value(n - 1);
  // The ends are handled above, so `right` lies between 1 and n - 1. Where two keys share the time
  // t, both are skipped and the later one becomes `left`.
  const size_t right = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
  const size_t left = right - 1;
  const float span = times[right] - times[left];
  const float s = span > 0 ? (t - times[left]) / span : 0.0f;
  switch (interpolation) {
    case Interpolation::Step: return value(left);
    case Interpolation::Linear: return mixValues(value(left), value(right), s);
    case Interpolation::CubicSpline: {
      const float s2 = s * s;
      const float s3 = s2 * s;
      const T& outTangent = values[left * 3 + 2];
      const T& inTangent = values[right * 3];
      // Hermite weights; tangents are per second, so the span scales them. At s = 0.5 the values
      // weigh 0.5 each and the tangents 0.125 and -0.125 of the span.
      const T r = value(left) * (2 * s3 - 3 * s2 + 1) + outTangent * (span * (s3 - 2 * s2 + s)) + value(right) * (-2 * s3 + 3 * s2) +
                  inTangent * (span * (s3 - s2));
      return finish(r);
    }
  }
  return value(left);
}

template <class T>
std::string Channel<T>::problem() const {
  const size_t perKey = interpolation == Interpolation::CubicSpline ? 3 : 1;
  if (values.size() != times.size() * perKey)
    return std::to_string(times.size()) + " key times but " + std::to_string(values.size()) + " values" +
           (perKey == 3 ? " (a cubic spline needs three values per key)" : "");
  for (size_t i = 0; i < times.size(); ++i) {
    // Tested before the order, since a NaN compares false and would pass that test. Equal times
    // are allowed.
    if (!std::isfinite(times[i])) return "key " + std::to_string(i) + " has a time that is not a number";
    if (i > 0 && times[i] < times[i - 1]) return "key " + std::to_string(i) + " comes before the key ahead of it";
  }
  return {};
}

// The member templates are defined only in this source, so other sources link against these two
// instances.
template struct Channel<Vec3>;
template struct Channel<Quat>;

void BoneTrack::sample(float time, BonePose& pose) const {
  if (!positions.empty()) pose.position = positions.sample(time);
  if (!rotations.empty()) pose.rotation = rotations.sample(time);
  if (!scales.empty()) pose.scale = scales.sample(time);
}

float BoneTrack::lastKeyTime() const {
  float t = 0;
  if (!positions.empty()) t = std::max(t, positions.times.back());
  if (!rotations.empty()) t = std::max(t, rotations.times.back());
  if (!scales.empty()) t = std::max(t, scales.times.back());
  return t;
}

int AnimationClip::trackIndex(std::string_view bone) const {
  for (size_t i = 0; i < tracks.size(); ++i)
    if (tracks[i].bone == bone) return static_cast<int>(i);
  return -1;
}

void AnimationClip::fitLength() {
  float t = 0;
  for (const BoneTrack& track : tracks) t = std::max(t, track.lastKeyTime());
  for (const ClipEvent& e : events_) t = std::max(t, e.time);
  length = t;
}

void AnimationClip::addEvent(ClipEvent event) {
  const auto at = std::upper_bound(events_.begin(), events_.end(), event.time, [](float t, const ClipEvent& e) { return t < e.time; });
  // Taken before the insert, which invalidates `at`.
  const auto index = at - events_.begin();
  std::any arg;
  std::visit(
      [&arg](const auto& v) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(v)>, std::monostate>) arg = v;
      },
      event.argument);
  events_.insert(at, std::move(event));
  eventArgs_.insert(eventArgs_.begin() + index, std::move(arg));
}

const std::any* AnimationClip::eventArgument(size_t index) const {
  if (index >= eventArgs_.size() || !eventArgs_[index].has_value()) return nullptr;
  return &eventArgs_[index];
}

}  // namespace engine
