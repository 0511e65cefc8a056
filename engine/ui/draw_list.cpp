/*
 * Turns rectangles, images and text into quads in shared vertex and index buffers, grouped into
 * batches. The shape methods choose a mode and its parameters and pass through quad(), which
 * decides whether the open batch can take the quad or a new one must start. Depth and unseen are
 * sticky state copied into each new batch, so they must be set before the shapes they apply to.
 * Submission order is drawing order, which text() relies on to put shadow and outline beneath the
 * fill.
 */
#include "engine/ui/draw_list.h"

#include <algorithm>

#include "engine/ui/font.h"

namespace engine::ui {

void UiDrawList::clear() {
  vertices_.clear();
  indices_.clear();
  batches_.clear();
  depthTested_ = false;
  depth_ = 0;
  unseen_ = false;
}

void UiDrawList::setDepth(float ndcDepth) {
  depthTested_ = true;
  depth_ = ndcDepth;
}

void UiDrawList::clearDepth() {
  depthTested_ = false;
  // Back to 0 as well, because quad() compares depth even for untested batches; a leftover value
  // would split screen-space runs.
  depth_ = 0;
}

void UiDrawList::quad(const Vec2& p0, const Vec2& p1, const Vec2& uv0, const Vec2& uv1, uint32_t color, const Vec4& params,
                      const Texture* texture) {
  // Untextured quads join whatever run is open: the shader ignores the texture for them.
  const bool otherState = !batches_.empty() && (batches_.back().depthTested != depthTested_ || batches_.back().depth != depth_ ||
                                                batches_.back().unseen != unseen_);
  // A new batch starts only on a state change or a clash of two different textures. An untextured
  // panel, text, another panel and then an image give two batches: the first three share the font
  // atlas, which the open batch adopts when the text arrives, and the image opens its own.
  if (batches_.empty() || otherState || (texture && batches_.back().texture && batches_.back().texture != texture)) {
    batches_.push_back({texture, static_cast<uint32_t>(indices_.size()), 0, depthTested_, depth_, unseen_});
  } else if (texture && !batches_.back().texture) {
    batches_.back().texture = texture;
  }
  const auto base = static_cast<uint32_t>(vertices_.size());
  vertices_.push_back({{p0.x, p0.y}, {uv0.x, uv0.y}, color, params});
  vertices_.push_back({{p1.x, p0.y}, {uv1.x, uv0.y}, color, params});
  vertices_.push_back({{p1.x, p1.y}, {uv1.x, uv1.y}, color, params});
  vertices_.push_back({{p0.x, p1.y}, {uv0.x, uv1.y}, color, params});
  // Two triangles over corners pushed from p0 around to (p0.x, p1.y); the second quad of a list
  // has base 4 and indexes 4 5 6, 4 6 7.
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
  batches_.back().indexCount += 6;
}

void UiDrawList::rect(const Rect& r, const Color& c) {
  if (c.a <= 0) return;
  quad(r.min(), r.max(), {0, 0}, {0, 0}, packRgba8(c), {float(UiMode::Solid), 0, 0, 0}, nullptr);
}

void UiDrawList::roundedRect(const Rect& r, float radius, const Color& c) {
  if (c.a <= 0) return;
  if (radius <= 0) return rect(r, c);
  const Vec2 half = r.size() * 0.5f;
  // Limited to half the shorter side: a 100 by 40 rectangle asked for radius 30 gets 20, which
  // makes its short ends semicircles.
  radius = std::min({radius, half.x, half.y});
  quad(r.min(), r.max(), -half, half, packRgba8(c), {float(UiMode::RoundedRect), half.x, half.y, radius}, nullptr);
}

void UiDrawList::image(const Rect& r, const Texture& t, const Color& c, Vec2 uv0, Vec2 uv1) {
  if (c.a <= 0) return;
  quad(r.min(), r.max(), uv0, uv1, packRgba8(c), {float(UiMode::Textured), 0, 0, 0}, &t);
}

void UiDrawList::glyphRun(const Rect& r, std::string_view text, const TextStyle& style, Font& font, const Color& color, float edge,
                          Vec2 offset, float scale) {
  const Font::Bake& bake = font.bakeFor(style.fontSize * scale);
  const float size = style.fontSize * scale;
  const float k = size / bake.pixelSize;  // screen pixels a bake pixel
  // About one screen pixel of blur, in field units (0.5 of the field spans `spread` bake pixels).
  const float softness = std::clamp(0.5f / (bake.spread * k) * 0.8f, 0.004f, 0.25f);
  const float lineHeight = (bake.ascent - bake.descent + bake.lineGap) * k;
  const float ascent = bake.ascent * k;
  const float descent = bake.descent * k;  // negative

  int lines = 1;
  for (char ch : text)
    if (ch == '\n') ++lines;
  const float blockHeight = ascent - descent + lineHeight * static_cast<float>(lines - 1);
  float top = r.y + r.height;
  switch (style.alignment) {
    case Alignment::Left:
    case Alignment::Center:
    // Centres the block: for r.y 0, height 100 and a block of 40, top is 70 and the text ends at
    // 30. Alignments in neither group keep the rectangle's upper edge.
    case Alignment::Right: top = r.y + (r.height + blockHeight) * 0.5f; break;
    case Alignment::BottomLeft:
    case Alignment::Bottom:
    case Alignment::BottomRight: top = r.y + blockHeight; break;
    default: break;
  }
  // Depends on Alignment listing left, centre and right in that order within each row.
  const int column = static_cast<int>(style.alignment) % 3;  // 0 left, 1 centre, 2 right
  const uint32_t packed = packRgba8(color);
  const Vec4 params(float(UiMode::Text), edge, softness, 0);

  float baseline = top - ascent + offset.y;
  size_t lineStart = 0;
  // The <= lets a trailing newline produce its empty last line, in step with the count in lines.
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    float pen = r.x + offset.x;
    if (column != 0) {
      // measure() picks its bake from the same size and applies the same kerning and advances, so
      // the width matches what is drawn below.
      const float w = font.measure(line, size);
      pen = column == 1 ? r.x + (r.width - w) * 0.5f + offset.x : r.x + r.width - w + offset.x;
    }
    uint32_t prev = 0;
    for (size_t i = 0; i < line.size();) {
      const uint32_t cp = nextCodepoint(line, i);
      if (prev) pen += font.kerning(bake, prev, cp) * k;
      prev = cp;
      const Font::Glyph* g = font.glyph(bake, cp);
      if (!g) continue;
      if (g->visible)
        quad({pen + g->x0 * k, baseline + g->y0 * k}, {pen + g->x1 * k, baseline + g->y1 * k}, {g->u0, g->v0}, {g->u1, g->v1}, packed,
             params, &font.atlas());
      pen += g->advance * k;
    }
    baseline -= lineHeight;
    lineStart = lineEnd + 1;
  }
}

void UiDrawList::text(const Rect& r, std::string_view text, const TextStyle& style, Font& font, float alpha, float scale) {
  if (text.empty() || style.fontSize <= 0 || alpha <= 0) return;
  const Font::Bake& bake = font.bakeFor(style.fontSize * scale);
  const float k = style.fontSize * scale / bake.pixelSize;
  if (style.shadow.a > 0)
    glyphRun(r, text, style, font, style.shadow.withAlpha(style.shadow.a * alpha), 0.5f, style.shadowOffset * scale, scale);
  if (style.outline.a > 0 && style.outlineWidth > 0) {
    // The outline is the same glyphs with the edge moved outwards, drawn under the fill.
    const float edge = std::max(0.5f - style.outlineWidth * scale / k * 0.5f / bake.spread, 0.04f);
    glyphRun(r, text, style, font, style.outline.withAlpha(style.outline.a * alpha), edge, {0, 0}, scale);
  }
  glyphRun(r, text, style, font, style.color.withAlpha(style.color.a * alpha), 0.5f, {0, 0}, scale);
}

}  // namespace engine::ui
