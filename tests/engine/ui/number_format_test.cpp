#include "engine/ui/number_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <stdexcept>
#include <string>

namespace engine {
namespace {

using ::testing::HasSubstr;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct PatternCase {
  double value;
  const char* pattern;
  const char* expected;
};

TEST(NumberFormat, CustomPatterns) {
  const PatternCase cases[] = {
      // Up to two decimals, trailing zeros and a bare separator dropped.
      {2, "0.##", "2"},
      {2.5, "0.##", "2.5"},
      {2.456, "0.##", "2.46"},
      {1.5, "0.##", "1.5"},
      {2.25, "0.##", "2.25"},
      {10.000002, "0.##", "10"},
      {0, "0.##", "0"},
      {12.6, "0.", "13"},
      {12.4, "0", "12"},
      {16.666, "0.0", "16.7"},
      {2, "0.0", "2.0"},
      {7, "00", "07"},
      {1234, "00", "1234"},
      {0, "#", ""},
      {5, "#", "5"},
      {0.5, "#.##", ".5"},
      {1234, "00-00", "12-34"},

      // Halves go away from zero, on the decimal text the value reads as.
      {2.5, "0", "3"},
      {-2.5, "0", "-3"},
      {0.125, "0.##", "0.13"},
      {2.675, "0.00", "2.68"},  // stored as 2.67499999...
      {1.005, "0.00", "1.01"},  // stored as 1.00499999...
      {0.1 + 0.2, "0.################", "0.3"},
      {0.0005, "0.000", "0.001"},
      {0.0004, "0.000", "0.000"},
      {0.95, "0.0", "1.0"},
      {99.5, "0", "100"},
      {9.999, "0.00", "10.00"},

      // Never "-0".
      {-0.001, "0.##", "0"},
      {-0.4, "0", "0"},
      {-0.0, "0.0", "0.0"},
      {-5, "$0", "-$5"},

      // Sections: positive; negative; zero. A value that rounds to zero takes the zero section.
      {3, "+#;-#;0", "+3"},
      {-2, "+#;-#;0", "-2"},
      {0, "+#;-#;0", "0"},
      {0.2, "+#;-#;0", "0"},
      {-0.2, "+#;-#;0", "0"},
      {0.6, "+#;-#;0", "+1"},
      {-1.25, "0.0;(0.0)", "(1.3)"},
      {1.25, "0.0;(0.0)", "1.3"},
      {-0.01, "0.0;(0.0)", "0.0"},  // two sections: rounded-away negatives use the first
      {-5, "0;;zero", "-5"},        // an empty section falls back to the first, with its sign
      {0, "0;;zero", "zero"},

      // Grouping, scaling, percent and literals.
      {1234567, "#,##0", "1,234,567"},
      {123, "#,##0", "123"},
      {0, "#,##0", "0"},
      {-1234.5, "#,##0", "-1,235"},
      {1234.5, "#,##0.00", "1,234.50"},
      {1234567, "#,##0,K", "1,235K"},
      {0.256, "0%", "26%"},
      {0.07, "0.0%", "7.0%"},
      {0.125, "0%", "13%"},
      {5, "0\\%", "5%"},
      {12, "0' pts'", "12 pts"},
      {3, "\"x\"0", "x3"},
      {4, "'#;'0", "#;4"},

      // Magnitudes past the 15 digit cleaning keep their exact integer digits.
      {1e20, "0", "100000000000000000000"},
      {9007199254740992.0, "0", "9007199254740992"},

      {kNaN, "0.##", "NaN"},
      {kInf, "0.##", "Infinity"},
      {-kInf, "0.##", "-Infinity"},
      {12.5, "", "12.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatNumber(c.value, c.pattern), c.expected) << c.value << " with \"" << c.pattern << '"';
  }
}

// A float rounds on what it reads as, not on its widened double: every value below is stored a
// little under its text, and the widened value would round down ("2.67", "0", "9.99", "1.00").
TEST(NumberFormat, FloatsRoundOnTheirOwnDigits) {
  const struct {
    float value;
    const char* pattern;
    const char* expected;
  } cases[] = {
      {2.675f, "0.##", "2.68"},
      {0.005f, "0.##", "0.01"},
      {9.995f, "0.##", "10"},
      {1.005f, "0.00", "1.01"},
      {33.335f, "#,##0.00", "33.34"},
      {-2.675f, "0.##", "-2.68"},
      {-2.675f, "+0.##;-0.##;0", "-2.68"},
      {0.0005f, "0.0%", "0.1%"},
      {0.125f, "0.##", "0.13"},  // an exact half goes away from zero
      {161.50008f, "0", "162"},
      {0.7f * 3.0f, "0.#######", "2.1"},  // the product's last-bit noise is not shown
      {-0.004f, "0.##;(0.##);zero", "zero"},
      // Beyond 1e7 a float is whole: its digits are all kept, not the widened double's.
      {1e15f, "0", "1000000000000000"},
      {16777216.0f, "#,##0", "16,777,216"},
      {123456789.0f, "0", "123456790"},
      {0.0f, "0.00", "0.00"},
      {-0.0f, "0.##", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatNumber(c.value, c.pattern), c.expected) << c.value << "f with \"" << c.pattern << '"';
  }
  EXPECT_EQ(formatNumber(std::numeric_limits<float>::quiet_NaN(), "0"), "NaN");
  EXPECT_EQ(formatNumber(-std::numeric_limits<float>::infinity(), "0"), "-Infinity");
}

TEST(NumberFormat, GeneralIsShortestRoundTrip) {
  const struct {
    double value;
    const char* expected;
  } doubles[] = {
      {12, "12"},
      {12.5, "12.5"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {999999999999999, "999999999999999"},
      {1e15, "1E+15"},
      {1e21, "1E+21"},
      {123456789012345680.0, "1.2345678901234568E+17"},
      {1.7976931348623157e308, "1.7976931348623157E+308"},
      {0.0001, "0.0001"},
      {1e-5, "1E-05"},
      {-1.5e-7, "-1.5E-07"},
      {-0.0, "0"},
      {kNaN, "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
  };
  for (const auto& c : doubles) EXPECT_EQ(formatGeneral(c.value), c.expected) << c.expected;

  const struct {
    float value;
    const char* expected;
  } floats[] = {
      {10.000002f, "10.000002"},
      {0.1f, "0.1"},
      {16777216.0f, "16777216"},
      {1e20f, "1E+20"},
      {-0.0f, "0"},
      {3.4028235e38f, "3.4028235E+38"},
      {-0.25f, "-0.25"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
  };
  for (const auto& c : floats) EXPECT_EQ(formatGeneral(c.value), c.expected) << c.expected;
}

TEST(NumberFormat, Integer) {
  EXPECT_EQ(formatInteger(0), "0");
  EXPECT_EQ(formatInteger(-42), "-42");
  EXPECT_EQ(formatInteger(LLONG_MIN), "-9223372036854775808");
}

TEST(NumberFormat, Composite) {
  EXPECT_EQ(formatComposite("{0:0.0} ms ({1:0.} fps)", {16.666, 60.0}), "16.7 ms (60 fps)");
  EXPECT_EQ(formatComposite("{0}", {12.5}), "12.5");
  EXPECT_EQ(formatComposite("{1}-{0}-{1}", {1, 2}), "2-1-2");
  EXPECT_EQ(formatComposite("{{{0}}} }}{{", {3}), "{3} }{");
  EXPECT_EQ(formatComposite("[{0,5:0}][{1,-4}][{0 , 2}]", {42, 7}), "[   42][7   ][42]");
  EXPECT_EQ(formatComposite("{0:+#;-#;0}", {-2}), "-2");  // ';' inside an item is the pattern's
  EXPECT_EQ(formatComposite("no items", {}), "no items");
}

TEST(NumberFormat, MalformedInputNamesTheFault) {
  const struct {
    const char* format;
    const char* message;
  } cases[] = {
      {"{2}", "item {2} has no argument (1 given)"},
      {"fps {0", "unclosed '{' at position 4"},
      {"{0:0.0", "unclosed '{'"},
      {"a}b", "unmatched '}'"},
      {"{x}", "expected argument index"},
      {"{0,}", "expected width"},
      {"{0;0}", "expected '}'"},
      {"{99999999999}", "argument index too large"},
      {"{0:0'm}", "unclosed quote"},
  };
  for (const auto& c : cases) {
    try {
      formatComposite(c.format, {1.0});
      ADD_FAILURE() << c.format << " did not throw";
    } catch (const std::invalid_argument& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.format;
    }
  }

  EXPECT_THROW(formatNumber(1, "0' m"), std::invalid_argument);
  EXPECT_THROW(formatNumber(1, "0\\"), std::invalid_argument);
}

}  // namespace
}  // namespace engine
