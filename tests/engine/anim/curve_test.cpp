/*
 * Checks the Curve type: its values between and beyond the keys, the order it keeps them in, and
 * its JSON form. Expected values are worked out by hand from cubic Hermite segments, and a key is
 * written as time, value, in tangent, out tangent. The JSON tests compare whole curves through
 * sameKeys, so reading, writing and failed reads are held to exact key values and not to sampled
 * results.
 */
#include "engine/anim/curve.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "engine/anim/curve_json.h"

namespace engine {
namespace {

using ::testing::HasSubstr;

// As a tangent, infinity on either side of a segment makes it a step that holds the left key's
// value.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Plain comparison is deliberate: equal infinities compare equal, while a tolerance test would
// subtract them and get NaN.
bool sameKeys(const Curve& a, const Curve& b) {
  if (a.length() != b.length()) return false;
  for (int i = 0; i < a.length(); ++i) {
    const Keyframe& x = a.keys()[i];
    const Keyframe& y = b.keys()[i];
    if (x.time != y.time || x.value != y.value || x.inTangent != y.inTangent || x.outTangent != y.outTangent) {
      return false;
    }
  }
  return true;
}

TEST(Curve, Evaluate) {
  const Curve empty;
  const Curve single({{2, 7, 1, 1}});
  const Curve ramp = Curve::linear(0, 0, 2, 10);
  const Curve down = Curve::linear(1, 5, 3, 1);
  const Curve flat = Curve::constant(0, 1, 4);
  // With flat tangents the value is 10 * (3u^2 - 2u^3): at u = 0.25 that is 10 * (0.1875 -
  // 0.03125) = 1.5625.
  const Curve ease = Curve::easeInOut(0, 0, 1, 10);
  // Tangents are per second, so a 2 s segment scales them by 2; unscaled these would read 0.25.
  const Curve outSlope({{0, 0, 0, 2}, {2, 0, 0, 0}});
  // Halfway, the in tangent's weight is u^3 - u^2 = -0.125; times slope 2 and length 2 s this
  // gives -0.5.
  const Curve inSlope({{0, 0, 0, 0}, {2, 0, 2, 0}});
  const Curve stepOut({{0, 1, 0, kInf}, {1, 5, 0, 0}});
  const Curve stepIn({{0, 1, 0, 0}, {1, 5, -kInf, 0}});
  const Curve unsorted({{2, 20, 0, 0}, {0, 0, 0, 0}, {1, 10, 0, 0}});
  // Two keys share the time 1, which makes a jump: the segment before it still runs toward 1 (0.5
  // at its middle), while at 1 exactly the later key wins and gives 5.
  const Curve jump({{0, 0, 0, 0}, {1, 1, 0, 0}, {1, 5, 0, 0}, {2, 5, 0, 0}});

  const struct {
    const Curve* curve;
    const char* name;
    float t;
    float expected;
  } cases[] = {
      {&empty, "empty", 0, 0},
      {&empty, "empty", 5, 0},
      {&single, "single", -10, 7},
      {&single, "single", 2, 7},
      {&single, "single", 10, 7},
      {&ramp, "ramp", -1, 0},
      {&ramp, "ramp", 0, 0},
      {&ramp, "ramp", 0.5f, 2.5f},
      {&ramp, "ramp", 1, 5},
      {&ramp, "ramp", 2, 10},
      {&ramp, "ramp", 3, 10},
      {&down, "down", 0, 5},
      {&down, "down", 2.5f, 2},
      {&down, "down", 4, 1},
      {&flat, "flat", 0.5f, 4},
      {&ease, "ease", 0.25f, 1.5625f},
      {&ease, "ease", 0.5f, 5},
      {&ease, "ease", 0.75f, 8.4375f},
      {&outSlope, "outSlope", 1, 0.5f},
      {&inSlope, "inSlope", 1, -0.5f},
      {&stepOut, "stepOut", 0.5f, 1},
      {&stepOut, "stepOut", 0.999f, 1},
      {&stepOut, "stepOut", 1, 5},
      {&stepIn, "stepIn", 0.5f, 1},
      {&unsorted, "unsorted", 0.5f, 5},
      {&unsorted, "unsorted", 1, 10},
      {&unsorted, "unsorted", 1.5f, 15},
      {&jump, "jump", 0.5f, 0.5f},
      {&jump, "jump", 1, 5},
      {&jump, "jump", 1.5f, 5},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.curve->evaluate(c.t), c.expected, 1e-5f) << c.name << " at " << c.t;
  }
}

TEST(Curve, AddKeyKeepsTimeOrder) {
  // A curve without keys reports 0 for both ends instead of failing.
  Curve c;
  EXPECT_EQ(c.startTime(), 0);
  EXPECT_EQ(c.endTime(), 0);
  c.addKey({3, 30, 0, 0});
  c.addKey({1, 10, 0, 0});
  c.addKey({2, 20, 0, 0});
  c.addKey({1, 11, 0, 0});  // after the key already at 1 s, so it is the one that holds from 1 s
  ASSERT_EQ(c.length(), 4);
  EXPECT_EQ(c.keys()[0].value, 10);
  EXPECT_EQ(c.keys()[1].value, 11);
  EXPECT_EQ(c.keys()[2].value, 20);
  EXPECT_EQ(c.keys()[3].value, 30);
  EXPECT_EQ(c.startTime(), 1);
  EXPECT_EQ(c.endTime(), 3);
  EXPECT_EQ(c.evaluate(1), 11);
}

TEST(CurveJson, ReadsBothKeyForms) {
  // The object form may leave out "in" and "out", which then read as 0. The key at 1 s comes last
  // in the text but must end up in the middle.
  const auto j = nlohmann::json::parse(R"({"keys": [
      [0, 1, 0.5, 0.25],
      {"time": 2, "value": 3, "in": -1, "out": "inf"},
      {"time": 1, "value": 2}
  ]})");
  const Curve expected({{0, 1, 0.5f, 0.25f}, {1, 2, 0, 0}, {2, 3, -1, kInf}});
  EXPECT_TRUE(sameKeys(j.get<Curve>(), expected));
}

TEST(CurveJson, RoundTripsThroughText) {
  // JSON has no number for infinity, so both signs have to travel as strings, next to a fraction
  // that isn't exact in binary and a very large float.
  const Curve c({{0, 0.1f, 0, kInf}, {1.5f, -2, -kInf, 0.3f}, {4, 1e30f, 2, 2}});
  const std::string text = nlohmann::json(c).dump();
  EXPECT_THAT(text, HasSubstr("0.1,"));  // written as the float reads, not its widened double
  EXPECT_THAT(text, HasSubstr("\"inf\""));
  EXPECT_TRUE(sameKeys(nlohmann::json::parse(text).get<Curve>(), c)) << text;
  EXPECT_EQ(nlohmann::json(Curve()).dump(), R"({"keys":[]})");
}

TEST(CurveJson, MalformedInputNamesTheFaultAndKeepsTheCurve) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"keys": [[0,0,0,0], [1,1,0,0], [2,2,0]]})", "curve key 2: expected 4 numbers"},
      {R"({"keys": [[0,"a",0,0]]})", "curve key 0: value must be a number"},
      {R"({"keys": [[0,0,"up",0]]})", "curve key 0: in tangent must be a number, \"inf\" or \"-inf\""},
      {R"({"keys": [["inf",0,0,0]]})", "curve key 0: time must be a number"},
      {R"({"keys": [[1e39,0,0,0]]})", "curve key 0: time is out of range"},
      {R"({"keys": [{"time": 0}]})", "curve key 0: missing \"value\""},
      {R"({"keys": [{"value": 0}]})", "curve key 0: missing \"time\""},
      {R"({"keys": [{"time": 0, "value": 1, "inTangent": 2}]})", "curve key 0: unknown field \"inTangent\""},
      {R"({"keys": [5]})", "curve key 0: expected [time, value, in, out]"},
      {R"({"keys": {}})", "curve: expected an object with a \"keys\" array"},
      {R"([[0,0,0,0]])", "curve: expected an object with a \"keys\" array"},
  };
  for (const auto& c : cases) {
    Curve curve = Curve::linear(0, 1, 2, 3);
    try {
      // Called directly, not through get, because the test needs a target that already holds keys
      // to see that a failed read leaves them alone.
      from_json(nlohmann::json::parse(c.text), curve);
      ADD_FAILURE() << c.text << " did not throw";
    } catch (const std::invalid_argument& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.text;
    }
    EXPECT_TRUE(sameKeys(curve, Curve::linear(0, 1, 2, 3))) << c.text;
  }
}

}  // namespace
}  // namespace engine
