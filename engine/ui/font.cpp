/*
 * Loads a TrueType font and bakes its characters as distance fields into one atlas at two pixel
 * sizes. The constructor runs bake() twice, and both runs advance the same pen, so the second
 * continues packing where the first stopped. Afterwards callers pick a bake by size, look up
 * glyphs and kerning in that bake's pixels, and scale by the wanted size over the bake's
 * pixelSize. nextCodepoint() feeds both measuring and drawing, so the two split text alike.
 */
#include "engine/ui/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine {

namespace {
std::string& defaultPath() {
  static std::string p = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  return p;
}

constexpr int kAtlasSize = 1024;
// The field's edge value and how much it changes a bake pixel (see stbtt_GetCodepointSDF).
constexpr unsigned char kOnEdge = 128;

// What the game writes: ASCII, Latin-1, and the few typographic marks a HUD uses.
std::vector<uint32_t> characterSet() {
  std::vector<uint32_t> cs;
  for (uint32_t c = 32; c < 127; ++c) cs.push_back(c);
  for (uint32_t c = 160; c < 256; ++c) cs.push_back(c);
  // U+FFFD has to stay in the set: glyph() falls back to it for characters that were not baked.
  for (uint32_t c : {0x2013u, 0x2014u, 0x2022u, 0x2026u, 0x20ACu, 0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2605u, 0xFFFDu}) cs.push_back(c);
  return cs;
}
}  // namespace

// Needs i < s.size(), and moves i by at least one byte, so loops over it end. For the bytes E2 82
// AC, cp goes from 2 to 0x82 to 0x20AC and i moves by 3.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  int extra = 0;
  uint32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut off by the end of the text consumes only its lead byte; the bytes after it are
  // then read on their own.
  if (i + static_cast<size_t>(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<size_t>(k));
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

// The stb font info points into ttf rather than copying it, so the bytes must stay unchanged for
// as long as info is used.
struct Font::Impl {
  std::vector<unsigned char> ttf;
  stbtt_fontinfo info{};
};

Font& Font::defaultFont() {
  // If the constructor throws, the static stays uninitialised and the next call tries again.
  static Font font(defaultPath());
  return font;
}

Font::Font(const std::string& ttfPath) : impl_(new Impl) {
  std::ifstream in(ttfPath, std::ios::binary);
  impl_->ttf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (impl_->ttf.empty() || !stbtt_InitFont(&impl_->info, impl_->ttf.data(), stbtt_GetFontOffsetForIndex(impl_->ttf.data(), 0))) {
    // The destructor does not run for an object whose constructor throws, so impl_ is freed by
    // hand.
    delete impl_;
    throw std::runtime_error("cannot read the font " + ttfPath);
  }
  atlas_.width = kAtlasSize;
  atlas_.height = kAtlasSize;
  atlas_.channels = 1;
  atlas_.linear = true;
  atlas_.pixels.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
  bake(small_, 28.0f, 4);
  bake(large_, 64.0f, 8);
}

Font::~Font() { delete impl_; }

void Font::bake(Bake& out, float pixelSize, int padding) {
  const stbtt_fontinfo& info = impl_->info;
  const float scale = stbtt_ScaleForPixelHeight(&info, pixelSize);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  out.pixelSize = pixelSize;
  out.ascent = static_cast<float>(ascent) * scale;
  out.descent = static_cast<float>(descent) * scale;
  out.lineGap = static_cast<float>(gap) * scale;
  out.spread = static_cast<float>(padding);
  // Makes the field fall from 128 at the edge to 0 at padding pixels outside: 32 a pixel for
  // padding 4, 16 for padding 8.
  const float distScale = static_cast<float>(kOnEdge) / static_cast<float>(padding);

  for (uint32_t cp : characterSet()) {
    const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
    // Index 0 means the font lacks the character. It is left out so that lookups reach U+FFFD,
    // which is stored even when it maps to the font's own missing-glyph shape.
    if (index == 0 && cp != 0xFFFD) continue;
    Glyph g;
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &lsb);
    g.advance = static_cast<float>(advance) * scale;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf = stbtt_GetGlyphSDF(&info, scale, index, padding, kOnEdge, distScale, &w, &h, &xoff, &yoff);
    // A space has no bitmap, and a glyph that no longer fits the atlas is not copied; both are
    // still stored with their advance, but not visible.
    if (sdf && w > 0 && h > 0) {
      // Starts a new row when the glyph would cross the right border. The one-texel gaps keep
      // linear filtering from picking up a neighbour.
      if (penX_ + w + 1 > kAtlasSize) {
        penX_ = 1;
        penY_ += rowHeight_ + 1;
        rowHeight_ = 0;
      }
      if (penY_ + h + 1 <= kAtlasSize) {
        // The atlas is bottom row first; the glyph bitmap top row first.
        for (int y = 0; y < h; ++y)
          std::copy_n(sdf + static_cast<size_t>(y) * static_cast<size_t>(w), w,
                      atlas_.pixels.begin() + static_cast<ptrdiff_t>(kAtlasSize - 1 - (penY_ + y)) * kAtlasSize + penX_);
        g.visible = true;
        g.x0 = static_cast<float>(xoff);
        g.x1 = static_cast<float>(xoff + w);
        // stb measures y downwards from the baseline, so the signs flip: yoff -24 and h 30 give y1
        // 24 and y0 -6.
        g.y0 = static_cast<float>(-(yoff + h));
        g.y1 = static_cast<float>(-yoff);
        g.u0 = static_cast<float>(penX_) / kAtlasSize;
        g.u1 = static_cast<float>(penX_ + w) / kAtlasSize;
        // Matches the flipped copy: with penY_ 1 and h 30 the top row is atlas row 1022, so v1 is
        // 1023/1024 and v0 is 993/1024.
        g.v1 = static_cast<float>(kAtlasSize - penY_) / kAtlasSize;
        g.v0 = static_cast<float>(kAtlasSize - penY_ - h) / kAtlasSize;
        penX_ += w + 1;
        rowHeight_ = std::max(rowHeight_, h);
      }
    }
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    out.glyphs.emplace(cp, g);
  }
  ++atlas_.version;
}

// The small bake serves sizes up to 42, 1.5 times its 28 pixels.
const Font::Bake& Font::bakeFor(float fontSize) const { return fontSize <= small_.pixelSize * 1.5f ? small_ : large_; }

const Font::Glyph* Font::glyph(const Bake& bake, uint32_t cp) const {
  auto it = bake.glyphs.find(cp);
  if (it == bake.glyphs.end()) it = bake.glyphs.find(0xFFFD);
  return it == bake.glyphs.end() ? nullptr : &it->second;
}

// In bake pixels like the advances, so callers multiply by their own scale; negative values pull a
// pair together.
float Font::kerning(const Bake& bake, uint32_t a, uint32_t b) const {
  const float scale = stbtt_ScaleForPixelHeight(&impl_->info, bake.pixelSize);
  return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b))) * scale;
}

float Font::lineHeight(float fontSize) const {
  const Bake& b = bakeFor(fontSize);
  return (b.ascent - b.descent + b.lineGap) * fontSize / b.pixelSize;
}

float Font::measure(std::string_view text, float fontSize, int* lines) const {
  const Bake& b = bakeFor(fontSize);
  const float k = fontSize / b.pixelSize;
  float widest = 0, pen = 0;
  int count = 1;
  uint32_t prev = 0;
  for (size_t i = 0; i < text.size();) {
    const uint32_t cp = nextCodepoint(text, i);
    if (cp == '\n') {
      widest = std::max(widest, pen);
      pen = 0;
      // Without this reset the first character of a line would be kerned against the last of the
      // line before.
      prev = 0;
      ++count;
      continue;
    }
    if (prev) pen += kerning(b, prev, cp) * k;
    if (const Glyph* g = glyph(b, cp)) pen += g->advance * k;
    prev = cp;
  }
  if (lines) *lines = count;
  // The last line has no newline to record it, so its pen is compared here; empty text gives width
  // 0 and one line.
  return std::max(widest, pen);
}

}  // namespace engine
