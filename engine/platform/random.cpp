#include "engine/platform/random.h"

#include <algorithm>

namespace engine {

namespace {
// value() draws one of 2^24 + 1 evenly spaced points: every one is an exact float, 0 and 1
// included, and 24 bits is all the precision a float has near 1.
constexpr uint32_t kValueSteps = 1u << 24;
}  // namespace

uint32_t Random::below(uint32_t bound) {
  uint64_t m = uint64_t{engine_()} * bound;
  auto low = static_cast<uint32_t>(m);
  if (low < bound) {
    // 2^32 mod bound: the low words below it belong to an incomplete last stripe.
    const uint32_t threshold = (0u - bound) % bound;
    while (low < threshold) {
      m = uint64_t{engine_()} * bound;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<uint32_t>(m >> 32);
}

int Random::range(int a, int b) {
  if (a == b) return a;
  // In 64 bits the span of any two ints fits, and so does every step along it.
  const int64_t span = int64_t{b} - int64_t{a};
  if (span > 0) return static_cast<int>(a + int64_t{below(static_cast<uint32_t>(span))});
  return static_cast<int>(a - int64_t{below(static_cast<uint32_t>(-span))});
}

float Random::value() { return static_cast<float>(below(kValueSteps + 1)) / static_cast<float>(kValueSteps); }

float Random::range(float a, float b) {
  // In double, b - a cannot overflow for any two floats; the clamp keeps the float rounding of the
  // result from stepping past an end.
  const double t = value();
  const auto r = static_cast<float>(double{a} + (double{b} - double{a}) * t);
  return std::clamp(r, std::min(a, b), std::max(a, b));
}

namespace random {
Random& global() {
  static Random generator;
  return generator;
}
}  // namespace random

}  // namespace engine
