/*
 * Draws flat, rounded or sprite rectangles, turns a slider's value into the fill of its image, and
 * loads sprites named in content files.
 */
#include "engine/ui/image.h"

#include "engine/data/content_error.h"

namespace engine::ui {

void Image::draw(UiDrawList& list, const Rect& rect, float alpha, float scale) {
  const float f = clamp01(fill);
  if (f <= 0) return;
  Rect r = rect;
  // The width and the sprite's right texture edge shrink by the same f, so a sprite is cropped,
  // not squeezed: a fill of 0.25 on 200 pixels draws 50 pixels showing its left quarter.
  r.width *= f;
  const Color c = color.withAlpha(color.a * alpha);
  if (sprite) list.image(r, *sprite, c, {0, 0}, {f, 1});
  else if (cornerRadius > 0) list.roundedRect(r, cornerRadius * scale, c);
  else list.rect(r, c);
}

float Slider::normalizedValue() const { return maxValue != minValue ? clamp01((value_ - minValue) / (maxValue - minValue)) : 0.0f; }

void Slider::setValue(float v) {
  // Ordering the bounds lets a slider run backwards: with min 10 and max 0, a value of 4 is kept
  // and normalizes to 0.6.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  value_ = v < lo ? lo : (v > hi ? hi : v);
  if (Image* img = fillImage.get()) img->fill = normalizedValue();
}

}  // namespace engine::ui

namespace engine {

void FieldCodec<TexturePtr>::read(const Json& j, TexturePtr& out, LoadContext& ctx) {
  // Cleared first, so null means no sprite even if out held one.
  out.reset();
  if (j.is_null()) return;
  if (!j.is_string()) ctx.fail("expected the path of an image below content/, got " + jsonKindName(j));
  const std::string path = j.get<std::string>();
  // Paths stay inside the content folder: a configured sprite never reads elsewhere.
  if (path.empty() || path[0] == '/' || path.find("..") != std::string::npos) ctx.fail("\"" + path + "\" is not a path below content/");
  try {
    out = Texture::load(path);
  } catch (const ContentError& e) {
    ctx.fail(e.problem() + " (" + e.file() + ")");
  }
}

}  // namespace engine
