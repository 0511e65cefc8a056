#pragma once
// Text through signed distance fields: the glyphs of DejaVu Sans Bold are baked once into one
// atlas at two sizes, small for body text and large for the big numbers. A distance field scales
// up and down without going soft, and gives outlines for free (a lower edge threshold).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ui/texture.h"

namespace engine {

class Font {
 public:
  struct Glyph {
    // Quad corners relative to the pen on the baseline, in bake pixels, y up.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    float advance = 0;  // bake pixels
    bool visible = false;
  };
  struct Bake {
    float pixelSize = 0;                         // em height it was baked at
    float spread = 0;                            // distance in bake pixels from the edge to 0 or 1 in the field
    float ascent = 0, descent = 0, lineGap = 0;  // bake pixels
    std::unordered_map<uint32_t, Glyph> glyphs;
  };

  // DejaVu Sans Bold, baked on first use. Throws std::runtime_error naming the file when it cannot
  // be read.
  static Font& defaultFont();

  explicit Font(const std::string& ttfPath);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The bake to draw `fontSize` pixels with: the small one up to twice its size, then the large.
  const Bake& bakeFor(float fontSize) const;
  const Glyph* glyph(const Bake& bake, uint32_t codepoint) const;
  float kerning(const Bake& bake, uint32_t a, uint32_t b) const;
  const Texture& atlas() const { return atlas_; }

  // Width of the widest line and the number of lines of `text` at `fontSize` pixels.
  float measure(std::string_view text, float fontSize, int* lines = nullptr) const;
  float lineHeight(float fontSize) const;

 private:
  void bake(Bake& out, float pixelSize, int padding);
  struct Impl;
  Impl* impl_;
  Texture atlas_;
  Bake small_, large_;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
};

// Next code point of UTF-8 text; malformed bytes read as U+FFFD one byte at a time.
uint32_t nextCodepoint(std::string_view text, size_t& i);

}  // namespace engine
