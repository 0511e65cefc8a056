/*
 * Stores a text, traces its writes and hands it to the draw list in a style built from the fields.
 * Fitting changes only that local style, so the fields keep their values and each draw starts from
 * the full size.
 */
#include "engine/ui/text.h"

#include "engine/platform/trace.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/font.h"
#include "engine/ui/number_format.h"

namespace engine::ui {

void Text::setText(std::string text) {
  text_ = std::move(text);
  // Reads text_, since the parameter has been moved from.
  if (trace::enabled()) trace::Line("text").add("path", object().path()).add("text", text_);
}

void Text::setNumber(float value) { setText(format.empty() ? formatGeneral(value) : formatNumber(value, format)); }

void Text::draw(UiDrawList& list, const Rect& rect, float alpha, float scale) {
  if (text_.empty()) return;
  TextStyle style;
  style.fontSize = fontSize;
  style.color = color;
  style.alignment = alignment;
  style.outline = outline;
  style.outlineWidth = outlineWidth;
  style.shadow = shadow;
  style.shadowOffset = shadowOffset;
  Font& font = Font::defaultFont();
  if (fitWidth && rect.width > 0 && fontSize > 0 && scale > 0) {
    // Twice: the measure of a smaller size may come from the other bake, a little off scale.
    for (int i = 0; i < 2; ++i) {
      const float border = style.outline.a > 0 ? 2 * style.outlineWidth * scale : 0;
      const float wide = font.measure(text_, style.fontSize * scale) + border;
      if (wide <= rect.width) break;
      const float k = rect.width / wide * (i == 0 ? 1.0f : 0.99f);
      style.fontSize *= k;
      style.outlineWidth *= k;
      style.shadowOffset *= k;
    }
  }
  list.text(rect, text_, style, font, alpha, scale);
}

}  // namespace engine::ui
