#pragma once
// Floats as text, the way std::to_chars and std::from_chars write and read them. A platform seam
// because the web toolchain's standard library (libc++ 13) has the integer forms only; there the
// same text comes from the C library's exact printf and strtod.
#include <cstddef>

namespace engine::float_text {

// The shortest text that reads back as the same value, fixed or scientific, whichever is shorter
// (std::to_chars(first, last, value)). Returns the end of the text; `last - first` must be 32 at least.
char* shortest(char* first, char* last, float value);
char* shortest(char* first, char* last, double value);
// The shortest digits in scientific form, "d[.ddd]e[+-]dd" (std::chars_format::scientific).
char* shortestScientific(char* first, char* last, float value);
char* shortestScientific(char* first, char* last, double value);
// Scientific with `precision` digits after the point.
char* scientific(char* first, char* last, double value, int precision);
// Reads a double; false when the text is not one (std::from_chars, general format).
bool read(const char* first, const char* last, double& value);

}  // namespace engine::float_text
