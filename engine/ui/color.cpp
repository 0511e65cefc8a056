/*
 * Converts colours from hex text or JSON to floats, and from floats to packed bytes. The codec
 * hands strings to parseHexColor() and reads arrays itself; both fill a local array first and
 * assign the result once the components are read.
 */
#include "engine/ui/color.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Clamps, then rounds to the nearest byte, red lowest: {1, 0.5, 0, 1} gives 255, 128, 0, 255,
// packed as 0xFF0080FF.
uint32_t packRgba8(const Color& c) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

bool parseHexColor(std::string_view text, Color& out) {
  if (text.empty() || text[0] != '#') return false;
  text.remove_prefix(1);
  auto nibble = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  float v[4] = {1, 1, 1, 1};
  if (text.size() == 3) {
    for (int i = 0; i < 3; ++i) {
      const int n = nibble(text[static_cast<size_t>(i)]);
      if (n < 0) return false;
      // Times 17 repeats the digit: 8 becomes 0x88, or 136, so "#f80" reads as "#ff8800".
      v[i] = static_cast<float>(n * 17) / 255.0f;
    }
  } else if (text.size() == 6 || text.size() == 8) {
    for (size_t i = 0; i < text.size() / 2; ++i) {
      const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
      if (hi < 0 || lo < 0) return false;
      v[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
  } else {
    return false;
  }
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

void FieldCodec<Color>::read(const Json& j, Color& out, LoadContext& ctx) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (!parseHexColor(s, out)) ctx.fail("\"" + s + "\" is not a colour; write \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
    return;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    ctx.fail("expected a colour as [r, g, b], [r, g, b, a] or \"#rrggbb\", got " + jsonKindName(j));
  // Starting from 1 leaves a three-element array opaque.
  float v[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < j.size(); ++i) {
    LoadContext::Step step(ctx, i);
    FieldCodec<float>::read(j[i], v[i], ctx);
    // Hex text needs no such check, since two digits reach at most 255 / 255.
    if (v[i] < 0 || v[i] > 1) ctx.fail("colour components go from 0 to 1");
  }
  out = {v[0], v[1], v[2], v[3]};
}

}  // namespace engine
