// The web build's float text, built here natively and held to the standard library's to_chars,
// which the desktop uses: the trace and the saved numbers must read the same in both builds.
#include "engine/platform/float_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

template <class T>
std::vector<T> samples() {
  using L = std::numeric_limits<T>;
  // Some entries change with T: 1e-300 rounds to zero as a float, and 9007199254740993 (2^53 + 1)
  // has no double of its own, so it becomes 9007199254740992.
  std::vector<T> v = {T(0),
                      -T(0),
                      T(1),
                      T(-1),
                      T(0.1),
                      T(1.07),
                      T(0.5),
                      T(100),
                      T(1e5),
                      T(123456),
                      T(1e15),
                      T(1e16),
                      T(1e-4),
                      T(1e-5),
                      T(0.001),
                      T(3.14159265358979),
                      T(2) / T(3),
                      T(1e21),
                      T(1e22),
                      L::max(),
                      L::lowest(),
                      L::min(),
                      L::denorm_min(),
                      L::epsilon(),
                      T(9007199254740993.0),
                      T(0.3),
                      T(1e-300),
                      L::infinity(),
                      -L::infinity(),
                      L::quiet_NaN()};
  // Powers of ten and their neighbours, where the fixed and scientific forms trade places.
  for (int e = -12; e <= 25; ++e) {
    const T p = static_cast<T>(std::pow(10.0, e));
    // Each exponent gives three values: the power, the next one up and the next one down, so a
    // switch of form that is off by one step shows.
    v.insert(v.end(), {p, std::nextafter(p, L::infinity()), std::nextafter(p, T(0))});
  }
  // Any bit pattern at all.
  std::mt19937_64 random(7);
  using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
  // The fixed seed repeats the same patterns on every run. For float the cast keeps the low 32
  // bits of each draw, and the patterns may turn out as subnormals, infinities or NaNs.
  for (int i = 0; i < 20000; ++i) {
    const Bits bits = static_cast<Bits>(random());
    T t;
    std::memcpy(&t, &bits, sizeof t);
    v.push_back(t);
  }
  return v;
}

// Compares text rather than numbers, so "-0" against "0" counts as a difference and a NaN can
// match a NaN, which == on the values would get wrong.
template <class T>
void compareAll() {
  char mine[64], theirs[64];
  int shown = 0;
  for (const T value : samples<T>()) {
    // Both writers return the end of what they wrote and add no terminator, so the string is built
    // from the two pointers. It copies the text, which lets the same buffer serve again for the
    // scientific form.
    const std::string a(mine, engine::float_text::shortest(mine, mine + sizeof mine, value));
    const std::string b(theirs, std::to_chars(theirs, theirs + sizeof theirs, value).ptr);
    const std::string c(mine, engine::float_text::shortestScientific(mine, mine + sizeof mine, value));
    const std::string d(theirs, std::to_chars(theirs, theirs + sizeof theirs, value, std::chars_format::scientific).ptr);
    // The && raises the count on mismatches alone. The first ten are printed and later ones are
    // just counted, so a broken writer doesn't flood the log, yet the check after the loop still
    // sees the full number.
    if ((a != b || c != d) && shown++ < 10) ADD_FAILURE() << "shortest " << a << " vs " << b << ", scientific " << c << " vs " << d;
  }
  EXPECT_EQ(shown, 0);
}

TEST(WebFloatText, ShortestTextIsTheStandardLibrarysForFloatsAndDoubles) {
  compareAll<float>();
  compareAll<double>();
}

TEST(WebFloatText, FixedPrecisionScientificAndReadingBack) {
  char mine[64], theirs[64];
  // The precision counts digits after the point, so 1.0 must read 1.00000000000000e+00. 2.5e-310
  // is subnormal as a double.
  for (const double v : {0.0, 1.0, 123.456, 9.99999999999995, 1e300, 2.5e-310, -0.000123}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(std::string(mine, engine::float_text::scientific(mine, mine + sizeof mine, v, 14)),
              std::string(theirs, std::to_chars(theirs, theirs + sizeof theirs, v, std::chars_format::scientific, 14).ptr));
  }
  struct Read {
    const char* text;
    bool ok;
    double value;
  };
  // A read must use up the whole text: "1x" and "0x10" both start with a valid number and still
  // have to fail. Leading spaces and a plus sign are refused too.
  for (const Read& r : std::vector<Read>{{"1.5", true, 1.5},
                                         {"-2e3", true, -2000},
                                         {"0.1", true, 0.1},
                                         {"", false, 0},
                                         {" 1", false, 0},
                                         {"+1", false, 0},
                                         {"1x", false, 0},
                                         {"0x10", false, 0}}) {
    SCOPED_TRACE(r.text);
    // No row expects -7, so a failed read that stored 0 would be caught below.
    double v = -7;
    EXPECT_EQ(engine::float_text::read(r.text, r.text + std::strlen(r.text), v), r.ok);
    EXPECT_EQ(v, r.ok ? r.value : -7) << "a failed read leaves the value alone";
  }
}

}  // namespace
