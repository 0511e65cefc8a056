#pragma once

// A keyframed float curve: tweens, fades, speed ramps, camera shake envelopes. Kept free of the
// rest of the engine so content tools and tests can use it on their own.

#include <vector>

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  // Slopes in value per second. An infinite tangent on either side of a segment makes it a step
  // that holds the left key's value until the right key.
  float inTangent = 0;
  float outTangent = 0;
};

class Curve {
 public:
  Curve() = default;
  explicit Curve(std::vector<Keyframe> keys);  // sorts by time; keys at equal times keep their order

  static Curve linear(float t0, float v0, float t1, float v1);  // tangents are the slope
  static Curve constant(float t0, float t1, float v);
  static Curve easeInOut(float t0, float v0, float t1, float v1);  // flat tangents

  // Cubic Hermite between the two keys around t, using the left key's out tangent and the right
  // key's in tangent. Holds the first value before the first key and the last after the last key.
  // An empty curve reads 0. Where keys share a time, the last of them holds from that time on.
  // Never allocates: this runs per frame for every animated property.
  float evaluate(float t) const;

  const std::vector<Keyframe>& keys() const { return keys_; }
  void addKey(Keyframe k);  // after any keys already at the same time
  int length() const { return static_cast<int>(keys_.size()); }
  float startTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
  float endTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

 private:
  std::vector<Keyframe> keys_;
};

}  // namespace engine
