#pragma once

// Number to text for the HUD, menus and debug overlays. Pure functions with no locale: the game
// always writes '.' as the decimal separator and ',' as the group separator, so a phone set to
// another language never changes how a score or a timer reads.

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// Formats `value` with a custom pattern.
//
//   0        digit, always written (pads with zeros)
//   #        digit, written only when significant ("#" of 0 is "")
//   .        decimal separator, written only when a decimal digit follows it ("0." of 12.6 is "13")
//   ,        between integer digits: group by thousands ("#,##0"); right before the separator or
//            the end of the digits: divide by 1000 per comma
//   %        multiplies by 100 and is written as is
//   'x' "x"  quoted text, copied as is;  \x  copies x
//   ;        separates up to three sections: positive; negative; zero
//
// Anything else (letters, spaces, '+', '-') is copied as is; there is no scientific notation in
// patterns. With one section a negative value gets a leading '-'. The negative section writes no
// sign of its own: it shows the absolute value with its own literals ("+#;-#;0" of -2 is "-2").
// An empty section falls back to the first one (and then negatives get their '-' again).
//
// Rounding is half away from zero (2.5 -> "3", -2.5 -> "-3") and works on the value's 15
// significant digit decimal text, not on the exact binary fraction: 2.675 is stored as
// 2.67499999..., yet it reads "2.68" with "0.00", as whoever typed 2.675 expects, and noise from
// arithmetic in the last bits (0.1 + 0.2) cannot tip a half the wrong way. Values of 1e15 and
// above have no fraction worth cleaning, so they keep all their round-trip digits instead.
//
// A value that rounds to zero never reads "-0": it uses the zero section when there are three
// sections, the first section when there are two, and drops the '-' when there is one.
// NaN reads "NaN" and infinities "Infinity" / "-Infinity" whatever the pattern. An empty pattern
// means formatGeneral. Throws std::invalid_argument for an unclosed quote or a trailing '\'.
std::string formatNumber(double value, std::string_view pattern);

// As above for a float, which rounds on its own 7 significant digits (above 1e7, where a float has
// no fraction, on all the digits it reads back with) instead of its widened double's: 2.675f reads
// "2.68" with "0.##" and 9.995f reads "10", as typed, though both are stored a little below.
std::string formatNumber(float value, std::string_view pattern);

// A whole number is exact as a double: no float rounding to take it through.
template <std::integral I>
std::string formatNumber(I value, std::string_view pattern) {
  return formatNumber(static_cast<double>(value), pattern);
}

// The shortest text that reads back as the same double: 12 -> "12", 12.5 -> "12.5". Magnitudes of
// 1e15 and above, or below 1e-4, use an exponent: "1E+21", "1E-05". Negative zero reads "0".
std::string formatGeneral(double value);

// As above, but the shortest text that reads back as the same float, so 0.1f reads "0.1" rather
// than the "0.10000000149011612" its widened double would give.
std::string formatGeneral(float value);

std::string formatInteger(long long value);

// Fills "{index[,width][:pattern]}" items from `args`: "{0:0.0} ms ({1:0.} fps)". An item without a
// pattern uses formatGeneral(double), so pass a float through formatGeneral(float) yourself if its
// widened digits matter. A width pads with spaces, on the left when positive and on the right when
// negative. "{{" and "}}" write a single brace; the pattern runs to the first '}'. Throws
// std::invalid_argument naming the position for an unclosed or malformed item, a stray '}' or an
// index without an argument.
std::string formatComposite(std::string_view format, std::initializer_list<double> args);

}  // namespace engine
