#pragma once
// Random numbers: one seedable generator for the game (`--seed N` makes a run repeatable) and a
// Random class for owners that want a stream of their own, so their draws do not shift everyone
// else's. The engine is mt19937, whose output the C++ standard fixes, and the distributions below
// are our own rather than <random>'s, whose results differ between standard libraries: the same
// seed gives the same game on every platform.
#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  // mt19937's own default seed. The global generator starts with it too, so a tool or test that
  // never seeds still repeats itself. The program seeds it at start: from --seed, else the clock.
  static constexpr uint32_t kDefaultSeed = 5489u;

  explicit Random(uint32_t seed = kDefaultSeed) : engine_(seed) {}
  void seed(uint32_t seed) { engine_.seed(seed); }

  // Uniform over [a, b): b itself never comes out. a when b equals a. When b < a the range runs
  // downwards from a, so the draw is from (b, a]: a may come out, b never does.
  int range(int a, int b);
  // Uniform over [a, b], both ends included; the bounds may come in either order.
  float range(float a, float b);
  // Uniform over [0, 1], both ends included.
  float value();

 private:
  // Uniform over [0, bound), bound > 0, without modulo bias (Lemire's multiply-and-reject).
  uint32_t below(uint32_t bound);

  std::mt19937 engine_;
};

// The process-wide generator.
namespace random {
Random& global();
inline void seed(uint32_t seed) { global().seed(seed); }
inline int range(int a, int b) { return global().range(a, b); }
inline float range(float a, float b) { return global().range(a, b); }
inline float value() { return global().value(); }
}  // namespace random

}  // namespace engine
