/*
 * Turns numbers into text by working on decimal digits. For a pattern, appendNumber gets a Decimal
 * from patternDigits, picks a section, has analyse measure it into a Layout, rounds the digits
 * with roundTo and lets emit write them. analyse and emit both walk the section through
 * forEachToken, so they see the same placeholders in the same order. An empty pattern or a
 * non-finite value goes to appendGeneral instead. formatComposite parses the items in a longer
 * text and calls appendNumber for each one, appending straight into its result.
 */
#include "engine/ui/number_format.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <system_error>

#include "engine/platform/float_text.h"

namespace engine {
namespace {

// A non-negative value as decimal digits. Patterns round and pad on this text rather than on the
// double, so a shift by '%' or a scaling comma moves the point and adds no binary error.
struct Decimal {
  // Not null-terminated: count alone marks the end. A double needs at most 17 digits to read back
  // exactly, so 32 leave room.
  char digits[32];  // significant digits, no leading or trailing zeros
  int count = 0;    // 0 means zero
  // The digits 125 mean 1.25 with point 1, 12500 with point 5 and 0.0125 with point -1.
  // Multiplying by a power of ten only changes this field.
  int point = 0;    // digits before the decimal point; may be negative or beyond count
};

// Reads to_chars' scientific form "d[.ddd]e[+-]dd".
Decimal parseScientific(const char* first, const char* last) {
  Decimal d;
  const char* p = first;
  for (; p != last && *p != 'e'; ++p) {
    if (*p != '.' && d.count < static_cast<int>(sizeof d.digits)) d.digits[d.count++] = *p;
  }
  int exponent = 0;
  if (p != last) {
    ++p;  // 'e'
    // from_chars accepts a leading '-' but not a '+', so the plus is stepped over here.
    if (p != last && *p == '+') ++p;
    std::from_chars(p, last, exponent);
  }
  while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
  // One digit stands before the point in scientific form, hence the + 1: "1.25e+02" gives the
  // digits 125 and point 3. Zero always gets point 0.
  d.point = d.count > 0 ? exponent + 1 : 0;
  return d;
}

template <class T>
Decimal shortestDigits(T magnitude) {
  char buf[64];
  return parseScientific(buf, float_text::shortestScientific(buf, buf + sizeof buf, magnitude));
}

// The digits a pattern rounds: as many significant digits as the type always carries faithfully
// (15 for a double, 7 for a float), so the noise in its last bits is gone; past the point where
// the type has no fraction left, every digit it reads back with.
template <class T>
Decimal patternDigits(T magnitude) {
  constexpr bool isFloat = sizeof(T) == sizeof(float);
  constexpr T kWhole = isFloat ? T(1e7) : T(1e15);
  constexpr int kDigits = isFloat ? 7 : 15;
  if (magnitude == 0) return {};
  if (magnitude >= kWhole) return shortestDigits(magnitude);
  char buf[64];
  // The precision counts digits after the point, and one more stands before it. 0.1 + 0.2 comes
  // out as 3.00000000000000e-01, which trims to the single digit 3 with point 0.
  return parseScientific(buf, float_text::scientific(buf, buf + sizeof buf, magnitude, kDigits - 1));
}

// Keeps `decimals` digits after the point, a half going away from zero.
void roundTo(Decimal& d, int decimals) {
  // The number of stored digits that survive. For 2.675 and two decimals it is 1 + 2 = 3; the
  // first dropped digit is 5, so the 7 before it becomes 8 and 2.68 remains.
  const int keep = d.point + decimals;
  if (keep >= d.count) return;
  // The value is below a tenth of the last place kept, so it cannot reach a half: 0.05 with no
  // decimals becomes zero. With keep at exactly 0 it still can, as 0.5 becomes 1.
  if (keep < 0) {
    d.count = 0;
    return;
  }
  const bool up = d.digits[keep] >= '5';
  d.count = keep;
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') --i;
    // Every kept digit was 9, or none was kept. The carry becomes a new leading 1 one place
    // further left: 9.995 with two decimals turns into the digit 1 with point 2, which is 10.
    if (i < 0) {
      d.digits[0] = '1';
      d.count = 1;
      ++d.point;
    } else {
      ++d.digits[i];
      d.count = i + 1;
    }
  }
  while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
}

[[noreturn]] void badPattern(std::string_view pattern, const char* what) {
  throw std::invalid_argument("number pattern \"" + std::string(pattern) + "\": " + what);
}

// The parts are views into the caller's pattern and must not outlive it.
struct Sections {
  std::string_view part[3];
  int count = 0;
};

// Splits at the ';' that are not quoted or escaped, and checks the quoting once so that the
// passes over a section below can trust it.
Sections splitSections(std::string_view pattern) {
  Sections s;
  std::size_t start = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      if (i + 1 == pattern.size()) badPattern(pattern, "'\\' at the end escapes nothing");
      ++i;
    } else if (c == '\'' || c == '"') {
      const std::size_t end = pattern.find(c, i + 1);
      if (end == std::string_view::npos) badPattern(pattern, "unclosed quote");
      i = end;
    } else if (c == ';') {
      // Text after a third ';' is dropped, but the scan runs on, so its quoting is still checked.
      if (s.count < 3) s.part[s.count++] = pattern.substr(start, i - start);
      start = i + 1;
    }
  }
  if (s.count < 3) s.part[s.count++] = pattern.substr(start);
  return s;
}

enum class Token { Zero, Hash, Point, Comma, Percent, Literal };

// Calls visit for each token from left to right. The section must have passed splitSections: the
// step after a backslash and the jump to a closing quote rely on both being there. Quoted text
// arrives as one literal and other plain text byte by byte, so multi-byte UTF-8 characters come
// out whole once the bytes are appended in order.
template <class Visit>
void forEachToken(std::string_view section, Visit&& visit) {
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    switch (c) {
      case '0': visit(Token::Zero, std::string_view{}); break;
      case '#': visit(Token::Hash, std::string_view{}); break;
      case '.': visit(Token::Point, std::string_view{}); break;
      case ',': visit(Token::Comma, std::string_view{}); break;
      case '%': visit(Token::Percent, section.substr(i, 1)); break;
      case '\\':
        ++i;
        visit(Token::Literal, section.substr(i, 1));
        break;
      case '\'':
      case '"': {
        const std::size_t end = section.find(c, i + 1);
        visit(Token::Literal, section.substr(i + 1, end - i - 1));
        i = end;
        break;
      }
      default: visit(Token::Literal, section.substr(i, 1)); break;
    }
  }
}

struct Layout {
  int intPlaceholders = 0;
  int minInt = 0;  // from the leftmost integer '0' to the point
  int maxFrac = 0;
  int minFrac = 0;  // up to the rightmost decimal '0'
  int shift = 0;    // powers of ten from '%' and scaling commas
  bool grouping = false;
};

// Measures a section without writing anything. What a comma means depends on what follows it, so
// commas stay pending until the next token settles them: a further integer digit makes them
// grouping, the point or the end makes them scaling. "#,##0" groups, while "0,.0" divides by 1000
// and shows 12345 as 12.3.
Layout analyse(std::string_view section) {
  Layout l;
  bool inFraction = false;
  int pendingCommas = 0;
  int firstIntZero = -1;
  int scalingCommas = 0;
  forEachToken(section, [&](Token t, std::string_view) {
    switch (t) {
      case Token::Zero:
      case Token::Hash:
        if (inFraction) {
          ++l.maxFrac;
          // The last '0' also fixes the places before it, so "0.#0" always writes two decimals.
          if (t == Token::Zero) l.minFrac = l.maxFrac;
        } else {
          if (pendingCommas > 0) l.grouping = true;
          pendingCommas = 0;
          if (t == Token::Zero && firstIntZero < 0) firstIntZero = l.intPlaceholders;
          ++l.intPlaceholders;
        }
        break;
      case Token::Point:
        if (!inFraction) {
          inFraction = true;
          scalingCommas += pendingCommas;
          pendingCommas = 0;
        }
        break;
      case Token::Comma:
        // A comma before the first integer placeholder or after the point has no effect, and emit
        // does not write it either.
        if (!inFraction && l.intPlaceholders > 0) ++pendingCommas;
        break;
      case Token::Percent: l.shift += 2; break;
      case Token::Literal: break;
    }
  });
  scalingCommas += pendingCommas;
  l.shift -= 3 * scalingCommas;
  // A '#' to the right of the first '0' counts as required too: "0#" needs two digits, while
  // "#,##0" has its zero at index 3 of 4 and needs one.
  l.minInt = firstIntZero < 0 ? 0 : l.intPlaceholders - firstIntZero;
  return l;
}

// Writes the section's literals with the digits slotted in at the placeholders. The digits must
// already be shifted and rounded for this same layout, because extra decimals would be cut off
// here, not rounded.
void emit(std::string& out, std::string_view section, const Layout& l, const Decimal& d) {
  const int intLen = d.count > 0 && d.point > 0 ? d.point : 0;
  const int width = intLen > l.minInt ? intLen : l.minInt;
  // Decimals the value really has: 12.5 has 3 - 2 = 1, and 0.05 with point -1 has 1 + 1 = 2. The
  // limits below then cut this to the placeholders and pad it up to the last '0'.
  int fracLen = d.count > 0 ? d.count - d.point : 0;
  if (fracLen < 0) fracLen = 0;
  if (fracLen > l.maxFrac) fracLen = l.maxFrac;
  if (fracLen < l.minFrac) fracLen = l.minFrac;

  int nextIntDigit = 0;  // index into the integer digits padded to `width`
  auto emitIntDigitsThrough = [&](int last) {
    for (; nextIntDigit <= last; ++nextIntDigit) {
      // Zeros needed in front: 5 through "00" has width 2 and one digit, so one zero leads. Past
      // the stored digits zeros follow instead, as 1200 is held as 12 with point 4.
      const int lead = width - intLen;
      const int j = nextIntDigit - lead;
      out += nextIntDigit < lead || j >= d.count ? '0' : d.digits[j];
      // Digits still to come. A separator goes in whenever that is a multiple of three, so groups
      // are counted from the point, whatever the literals in between.
      const int left = width - 1 - nextIntDigit;
      if (l.grouping && left > 0 && left % 3 == 0) out += ',';
    }
  };

  int placeholder = 0;
  int fracDigit = 0;
  bool inFraction = false;
  forEachToken(section, [&](Token t, std::string_view text) {
    switch (t) {
      case Token::Zero:
      case Token::Hash:
        if (inFraction) {
          if (fracDigit < fracLen) {
            // A negative index is a zero between the point and the first digit: 0.05 has point -1,
            // so its first decimal reads index -1 and writes '0'.
            const int j = d.point + fracDigit;
            out += j >= 0 && j < d.count ? d.digits[j] : '0';
          }
          ++fracDigit;
        } else {
          // Digits beyond the placeholders all come out at the first one.
          emitIntDigitsThrough(placeholder + width - l.intPlaceholders);
          // Counted even when nothing was written, since the position decides which digits are
          // due. With "#,##0", 1234567 has width 7 for 4 placeholders, so the first writes
          // "1,234," and the others 5, 6 and 7; for 5 the first three write nothing.
          ++placeholder;
        }
        break;
      case Token::Point:
        if (!inFraction) {
          inFraction = true;
          // With no integer placeholder to carry them, the integer digits go out just before the
          // point: 12.5 through ".0" is "12.5".
          if (l.intPlaceholders == 0) emitIntDigitsThrough(width - 1);
          if (fracLen > 0) out += '.';
        }
        break;
      case Token::Comma: break;
      case Token::Percent:
      case Token::Literal: out += text; break;
    }
  });
}

// Falls back to the first section when the wanted one is absent or empty.
int pickSection(const Sections& s, int wanted) { return wanted < s.count && !s.part[wanted].empty() ? wanted : 0; }

// Writes the shortest round-trip digits, in plain or exponent form. NaN, infinity and zero leave
// early, so at least one digit exists below.
template <class T>
void appendGeneral(std::string& out, T value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "Infinity" : "-Infinity";
    return;
  }
  if (value == 0) {
    out += '0';
    return;
  }
  const Decimal d = shortestDigits(value < 0 ? -value : value);
  if (value < 0) out += '-';
  // The power of ten of the first digit. 0.00012 has -4 and stays plain, 0.00001 has -5 and
  // becomes "1E-05".
  const int exponent = d.point - 1;
  if (exponent >= 15 || exponent < -4) {
    out += d.digits[0];
    if (d.count > 1) {
      out += '.';
      out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
    }
    out += exponent < 0 ? "E-" : "E+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) out += '0';
    char buf[8];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, magnitude).ptr);
  } else if (d.point <= 0) {
    out += "0.";
    // Zeros between the point and the first digit: 0.00012 is 12 with point -3, which gives three.
    out.append(static_cast<std::size_t>(-d.point), '0');
    out.append(d.digits, static_cast<std::size_t>(d.count));
  } else if (d.point >= d.count) {
    out.append(d.digits, static_cast<std::size_t>(d.count));
    out.append(static_cast<std::size_t>(d.point - d.count), '0');
  } else {
    out.append(d.digits, static_cast<std::size_t>(d.point));
    out += '.';
    out.append(d.digits + d.point, static_cast<std::size_t>(d.count - d.point));
  }
}

// The section is chosen by sign before rounding, since each section has its own scale and number
// of decimals. Only the rounded digits tell whether the value shows as zero, which can change the
// section once more.
template <class T>
void appendNumber(std::string& out, T value, std::string_view pattern) {
  if (pattern.empty() || !std::isfinite(value)) {
    appendGeneral(out, value);
    return;
  }
  const Sections sections = splitSections(pattern);
  const bool negative = value < 0;
  const Decimal exact = patternDigits(value < 0 ? -value : value);
  const bool zero = exact.count == 0;

  int section = pickSection(sections, zero ? 2 : negative ? 1 : 0);
  Layout layout = analyse(sections.part[section]);
  Decimal shown = exact;
  if (!zero) shown.point += layout.shift;
  // Rounding comes after the shift, so it acts on the digits shown: 0.125 through "0%" is 12.5
  // first and then "13%".
  roundTo(shown, layout.maxFrac);

  bool minus = negative && section == 0;
  // Also reached by values that rounded away: -0.04 through "0.0;(0.0);none" starts in the second
  // section, loses its only digit and prints "none". The layout must be measured again, as it
  // belongs to one section.
  if (shown.count == 0) {
    minus = false;  // never "-0"
    const int zeroSection = pickSection(sections, 2);
    if (zeroSection != section) {
      section = zeroSection;
      layout = analyse(sections.part[section]);
    }
  }
  if (minus) out += '-';
  emit(out, sections.part[section], layout, shown);
}

[[noreturn]] void badComposite(std::string_view format, std::size_t pos, const std::string& what) {
  throw std::invalid_argument("format \"" + std::string(format) + "\": " + what + " at position " + std::to_string(pos));
}

std::size_t displayWidth(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;  // count UTF-8 code points
  }
  return n;
}

}  // namespace

std::string formatNumber(double value, std::string_view pattern) {
  std::string out;
  appendNumber(out, value, pattern);
  return out;
}

std::string formatNumber(float value, std::string_view pattern) {
  std::string out;
  appendNumber(out, value, pattern);
  return out;
}

std::string formatGeneral(double value) {
  std::string out;
  appendGeneral(out, value);
  return out;
}

std::string formatGeneral(float value) {
  std::string out;
  appendGeneral(out, value);
  return out;
}

// The longest value, with its sign, takes 20 characters. to_chars writes no terminator, so the
// returned end sets the length.
std::string formatInteger(long long value) {
  char buf[24];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

std::string formatComposite(std::string_view format, std::initializer_list<double> args) {
  constexpr int kMaxNumber = 1'000'000;  // no sane index or width is larger; stops overflow
  std::string out;
  const std::size_t n = format.size();
  auto skipSpaces = [&](std::size_t& i) {
    while (i < n && format[i] == ' ') ++i;
  };
  auto readNumber = [&](std::size_t& i, const char* what) {
    if (i >= n || format[i] < '0' || format[i] > '9') badComposite(format, i, std::string("expected ") + what);
    int v = 0;
    for (; i < n && format[i] >= '0' && format[i] <= '9'; ++i) {
      v = v * 10 + (format[i] - '0');
      // Checked after each digit, so v is at most 1,000,000 before the next multiplication and the
      // result fits an int. It also bounds the padding a width can ask for.
      if (v > kMaxNumber) badComposite(format, i, std::string(what) + " too large");
    }
    return v;
  };

  std::size_t i = 0;
  while (i < n) {
    const char c = format[i];
    if (c == '}') {
      if (i + 1 < n && format[i + 1] == '}') {
        out += '}';
        i += 2;
        continue;
      }
      badComposite(format, i, "unmatched '}' (write \"}}\" for a brace)");
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < n && format[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }

    const std::size_t itemStart = i;
    ++i;
    skipSpaces(i);
    const int index = readNumber(i, "argument index");
    skipSpaces(i);
    int width = 0;
    if (i < n && format[i] == ',') {
      ++i;
      skipSpaces(i);
      const bool left = i < n && format[i] == '-';
      if (left) ++i;
      width = readNumber(i, "width");
      if (left) width = -width;
      skipSpaces(i);
    }
    // Stays empty for an item without ':', which makes appendNumber use the general form.
    std::string_view pattern;
    if (i < n && format[i] == ':') {
      const std::size_t close = format.find('}', i + 1);
      if (close == std::string_view::npos) badComposite(format, itemStart, "unclosed '{'");
      pattern = format.substr(i + 1, close - i - 1);
      i = close;
    }
    if (i >= n) badComposite(format, itemStart, "unclosed '{'");
    if (format[i] != '}') badComposite(format, i, "expected '}', ',' or ':' in item");
    ++i;
    if (static_cast<std::size_t>(index) >= args.size()) {
      badComposite(format, itemStart, "item {" + std::to_string(index) + "} has no argument (" + std::to_string(args.size()) + " given)");
    }

    // The number is appended first and padded afterwards, because its width is known only then.
    // "{0,5:0.0}" with 12.34 writes "12.3" and inserts one space at start; a width of -5 puts the
    // space behind it.
    const std::size_t start = out.size();
    appendNumber(out, args.begin()[index], pattern);
    const std::size_t wanted = static_cast<std::size_t>(width < 0 ? -width : width);
    const std::size_t have = displayWidth(std::string_view(out).substr(start));
    if (have < wanted) {
      if (width > 0) {
        out.insert(start, wanted - have, ' ');
      } else {
        out.append(wanted - have, ' ');
      }
    }
  }
  return out;
}

}  // namespace engine
