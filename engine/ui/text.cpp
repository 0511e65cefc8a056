#include "engine/ui/text.h"

#include "engine/platform/trace.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/font.h"
#include "engine/ui/number_format.h"

namespace engine::ui {

void Text::setText(std::string text) {
  text_ = std::move(text);
  if (trace::enabled()) trace::Line("text").add("path", object().path()).add("text", text_);
}

void Text::setNumber(float value) {
  setText(format.empty() ? formatGeneral(value) : formatNumber(value, format));
}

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
  list.text(rect, text_, style, Font::defaultFont(), alpha, scale);
}

}  // namespace engine::ui
