#include "engine/anim/curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {
namespace {

bool earlier(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

}  // namespace

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { std::stable_sort(keys_.begin(), keys_.end(), earlier); }

Curve Curve::linear(float t0, float v0, float t1, float v1) {
  // Two keys at one time make a jump, not a slope; a zero tangent avoids dividing by zero.
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
  return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::constant(float t0, float t1, float v) { return Curve({{t0, v, 0, 0}, {t1, v, 0, 0}}); }

Curve Curve::easeInOut(float t0, float v0, float t1, float v1) { return Curve({{t0, v0, 0, 0}, {t1, v1, 0, 0}}); }

void Curve::addKey(Keyframe k) { keys_.insert(std::upper_bound(keys_.begin(), keys_.end(), k, earlier), k); }

float Curve::evaluate(float t) const {
  if (keys_.empty()) return 0.0f;
  // The first key later than t: the segment is the key before it and it. A t equal to a key's time
  // therefore starts that key's segment, so its right neighbour is always strictly later and the
  // segment length below is never zero.
  const auto right = std::upper_bound(keys_.begin(), keys_.end(), t, [](float time, const Keyframe& k) { return time < k.time; });
  if (right == keys_.begin()) return keys_.front().value;
  if (right == keys_.end()) return keys_.back().value;
  const Keyframe& a = *(right - 1);
  const Keyframe& b = *right;
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;

  const float dt = b.time - a.time;
  const float s = (t - a.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  return h00 * a.value + h10 * a.outTangent * dt + h01 * b.value + h11 * b.inTangent * dt;
}

}  // namespace engine
