#include "engine/platform/float_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace engine::float_text {

namespace {

// A finite non-zero magnitude as its shortest round-trip digits and decimal exponent
// (value = d.ddd × 10^exponent). printf's %e is correctly rounded, so the first precision whose
// text reads back as the same value gives the shortest digits, and the nearest ones of that length.
template <class T>
int shortestDigits(T magnitude, char* digits, int& count) {
  const int most = sizeof(T) == sizeof(float) ? 9 : 17;
  char text[40];
  for (int p = 1; p <= most; ++p) {
    std::snprintf(text, sizeof text, "%.*e", p - 1, static_cast<double>(magnitude));
    const T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(text, nullptr)) : static_cast<T>(std::strtod(text, nullptr));
    if (back == magnitude || p == most) break;
  }
  count = 0;
  const char* e = std::strchr(text, 'e');
  for (const char* c = text; c != e; ++c)
    if (*c != '.') digits[count++] = *c;
  while (count > 1 && digits[count - 1] == '0') --count;
  return std::atoi(e + 1);
}

char* put(char* out, char* last, const std::string& text) {
  const size_t n = std::min(text.size(), static_cast<size_t>(last - out));
  std::memcpy(out, text.data(), n);  // NOLINT(bugprone-not-null-terminated-result): a run of characters in a buffer, not a C string
  return out + n;
}

std::string scientificText(const char* digits, int count, int exponent) {
  std::string s(1, digits[0]);
  if (count > 1) {
    s += '.';
    s.append(digits + 1, static_cast<size_t>(count - 1));
  }
  s += exponent < 0 ? "e-" : "e+";
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) s += '0';
  s += std::to_string(magnitude);
  return s;
}

std::string fixedText(const char* digits, int count, int exponent) {
  if (exponent < 0) return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + std::string(digits, static_cast<size_t>(count));
  if (exponent + 1 >= count)
    return std::string(digits, static_cast<size_t>(count)) + std::string(static_cast<size_t>(exponent + 1 - count), '0');
  std::string s(digits, static_cast<size_t>(exponent + 1));
  s += '.';
  s.append(digits + exponent + 1, static_cast<size_t>(count - exponent - 1));
  return s;
}

// NaN and infinities as to_chars spells them.
bool special(double value, std::string& out) {
  if (std::isnan(value)) out = std::signbit(value) ? "-nan" : "nan";
  else if (std::isinf(value)) out = value < 0 ? "-inf" : "inf";
  else return false;
  return true;
}

template <class T>
char* writeShortest(char* first, char* last, T value, bool onlyScientific) {
  std::string text;
  if (special(value, text)) return put(first, last, text);
  if (std::signbit(value)) text = "-";
  if (value == 0) return put(first, last, text + (onlyScientific ? "0e+00" : "0"));
  char digits[24];
  int count = 0;
  const int exponent = shortestDigits(std::fabs(value), digits, count);
  const std::string sci = scientificText(digits, count, exponent);
  if (onlyScientific) return put(first, last, text + sci);
  std::string fixed = fixedText(digits, count, exponent);
  if (fixed.size() > sci.size()) return put(first, last, text + sci);
  // A whole number written out in full shows its exact value, as to_chars does, rather than the
  // shortest digits padded with zeros: both read back the same, and the lengths are equal.
  if (exponent + 1 > count) {
    char whole[400];
    std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
    fixed = whole;
  }
  return put(first, last, text + fixed);
}

}  // namespace

char* shortest(char* first, char* last, float value) { return writeShortest(first, last, value, false); }
char* shortest(char* first, char* last, double value) { return writeShortest(first, last, value, false); }
char* shortestScientific(char* first, char* last, float value) { return writeShortest(first, last, value, true); }
char* shortestScientific(char* first, char* last, double value) { return writeShortest(first, last, value, true); }

char* scientific(char* first, char* last, double value, int precision) {
  std::string text;
  if (special(value, text)) return put(first, last, text);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision, value);
  return put(first, last, buf);
}

bool read(const char* first, const char* last, double& value) {
  const std::string text(first, last);
  // from_chars takes no leading space or plus sign, and no hexadecimal without a format saying so.
  if (text.empty() || text[0] == ' ' || text[0] == '+' || text.find_first_of("xX") != std::string::npos) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return false;
  value = v;
  return true;
}

}  // namespace engine::float_text
