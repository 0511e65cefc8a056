/*
 * The writers pass on just the end pointer from std::to_chars, with no terminating null and no
 * error code, so the caller must bring enough room.
 */
#include "engine/platform/float_text.h"

#include <charconv>
#include <system_error>

namespace engine::float_text {

char* shortest(char* first, char* last, float value) { return std::to_chars(first, last, value).ptr; }
char* shortest(char* first, char* last, double value) { return std::to_chars(first, last, value).ptr; }
char* shortestScientific(char* first, char* last, float value) {
  return std::to_chars(first, last, value, std::chars_format::scientific).ptr;
}
char* shortestScientific(char* first, char* last, double value) {
  return std::to_chars(first, last, value, std::chars_format::scientific).ptr;
}
char* scientific(char* first, char* last, double value, int precision) {
  return std::to_chars(first, last, value, std::chars_format::scientific, precision).ptr;
}
bool read(const char* first, const char* last, double& value) {
  const auto r = std::from_chars(first, last, value);
  // The number must fill the whole range: "1.5x" stops at the x and gives false, though `value` is
  // already 1.5.
  return r.ec == std::errc() && r.ptr == last;
}

}  // namespace engine::float_text
