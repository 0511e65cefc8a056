/*
 * Checks the random generator by drawing many values from fixed seeds and comparing them with
 * bounds, counts and means. Range tests track the lowest, highest or distinct values drawn, so
 * they catch both a value outside the range and a part of it that is not reached. The stream tests
 * compare whole sequences, where the order of calls matters because every draw advances the
 * generator.
 */
#include "engine/platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <set>
#include <vector>

namespace engine {
namespace {

constexpr int kDraws = 20000;

struct IntCase {
  int a, b;
  int lowest, highest;  // the draws must cover exactly this closed range, when it is small
};

const IntCase kIntCases[] = {
    {0, 10, 0, 9},
    {-5, 5, -5, 4},
    {3, 4, 3, 3},
    {10, 0, 1, 10},  // b < a: (b, a]
    {-1, -4, -3, -1},
    {INT_MIN, INT_MAX, INT_MIN, INT_MAX - 1},
    {INT_MAX, INT_MIN, INT_MIN + 1, INT_MAX},
};

TEST(Random, IntRangeStaysInsideAndNeverDrawsTheExcludedEnd) {
  Random rng(7);
  for (const IntCase& c : kIntCases) {
    std::set<int> seen;
    for (int i = 0; i < kDraws; ++i) {
      const int v = rng.range(c.a, c.b);
      ASSERT_GE(v, c.lowest) << c.a << ".." << c.b;
      ASSERT_LE(v, c.highest) << c.a << ".." << c.b;
      seen.insert(v);
    }
    EXPECT_EQ(seen.count(c.b), 0u) << c.a << ".." << c.b;
    // Widened to 64 bits because INT_MAX - 1 minus INT_MIN overflows an int. The two full-width
    // cases fail this test, since 20000 draws cannot cover them.
    if (int64_t{c.highest} - c.lowest < 100) {
      EXPECT_EQ(seen.size(), size_t(c.highest - c.lowest + 1)) << "every value comes out, " << c.a << ".." << c.b;
    }
  }
}

TEST(Random, IntRangeOfEqualEndsIsThatEnd) {
  Random rng;
  // An excluded end would leave nothing to draw here, so equal ends are a case of their own.
  for (int a : {INT_MIN, -1, 0, 42, INT_MAX}) EXPECT_EQ(rng.range(a, a), a);
}

TEST(Random, IntRangeIsEven) {
  Random rng(3);
  int counts[6] = {};
  for (int i = 0; i < 60000; ++i) ++counts[rng.range(0, 6)];
  // 60000 draws over 6 values give 10000 each, with a standard deviation near 91, so 500 leaves
  // ample room.
  for (int n : counts) EXPECT_NEAR(n, 10000, 500);
}

TEST(Random, FloatRangeNeverLeavesItsClosedRange) {
  Random rng(11);
  const std::pair<float, float> cases[] = {
      {0.0f, 1.0f}, {-2.5f, 7.25f}, {5.0f, -5.0f}, {0.1f, 0.3f}, {1e-30f, 2e-30f}, {-FLT_MAX, FLT_MAX}, {3.0f, 3.0f},
  };
  for (auto [a, b] : cases) {
    const float lo = std::min(a, b), hi = std::max(a, b);
    float seenLo = hi, seenHi = lo;
    for (int i = 0; i < kDraws; ++i) {
      const float v = rng.range(a, b);
      ASSERT_GE(v, lo) << a << ".." << b;
      ASSERT_LE(v, hi) << a << ".." << b;
      seenLo = std::min(seenLo, v);
      seenHi = std::max(seenHi, v);
    }
    // The draws spread over the whole range, not one corner of it.
    if (lo != hi) {
      // In double, because FLT_MAX minus -FLT_MAX is infinite as a float.
      const double span = double{hi} - double{lo};
      EXPECT_LT(seenLo, lo + span * 0.01) << a << ".." << b;
      EXPECT_GT(seenHi, hi - span * 0.01) << a << ".." << b;
    }
  }
}

TEST(Random, ValueIsInTheUnitIntervalAndEven) {
  Random rng(5);
  double sum = 0;
  for (int i = 0; i < kDraws; ++i) {
    const float v = rng.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

// Takes the generator by reference, so the caller's stream moves on by eight draws.
std::vector<int> draws(Random& rng) {
  std::vector<int> out;
  for (int i = 0; i < 8; ++i) out.push_back(rng.range(0, 100));
  return out;
}

TEST(Random, SameSeedSameStream) {
  Random a(1234), b(1234), c(1235);
  const std::vector<int> first = draws(a);
  EXPECT_EQ(first, draws(b));
  EXPECT_NE(first, draws(c));
  // By now a has moved past its first eight draws, so seeding must rewind it.
  a.seed(1234);
  EXPECT_EQ(first, draws(a));

  // The global generator is the same engine.
  random::seed(1234);
  std::vector<int> global;
  for (int i = 0; i < 8; ++i) global.push_back(random::range(0, 100));
  EXPECT_EQ(first, global);
}

TEST(Random, StreamIsPinnedAcrossPlatforms) {
  // mt19937 and our distributions are fully specified, so a seeded run replays anywhere. If this
  // changes, every recorded seed and scenario expectation changes with it.
  Random rng(42);
  EXPECT_EQ(draws(rng), (std::vector<int>{37, 79, 95, 18, 73, 77, 59, 59}));
  // Continues the stream after the eight integers; reordering these checks would change the
  // expected numbers.
  EXPECT_EQ(rng.value(), 0.156018615f);
  EXPECT_EQ(rng.range(-1.0f, 1.0f), -0.108334541f);
}

}  // namespace
}  // namespace engine
