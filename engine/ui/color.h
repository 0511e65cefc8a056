#pragma once
// A linear RGBA colour with components 0..1. Content writes it as [r, g, b], [r, g, b, a] or as
// "#rrggbb" / "#rrggbbaa", whichever reads best beside a palette sheet.
#include "engine/data/field_codec.h"
#include "engine/platform/math.h"

namespace engine {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  explicit Color(const Vec4& v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
  Vec4 vec() const { return {r, g, b, a}; }
  Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
  friend bool operator==(const Color&, const Color&) = default;

  // 0xRRGGBB, fully opaque.
  static constexpr Color hex(unsigned rgb) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, 1};
  }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

inline Color operator*(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
inline Color lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Packs to RGBA8, the form vertex colours take on the GPU.
uint32_t packRgba8(const Color& c);

// Parses "#rgb", "#rrggbb" or "#rrggbbaa"; false when it is none of them.
bool parseHexColor(std::string_view text, Color& out);

template <>
struct FieldCodec<Color> {
  static const char* typeName() { return "colour"; }
  static void read(const Json& j, Color& out, LoadContext& ctx);
};

}  // namespace engine
