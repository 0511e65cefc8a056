#pragma once
// A UI text. Every write is a trace line {"kind":"text","path":...,"text":...}, changed or not:
// scenario tests count writes, not changes.
#include <string>

#include "engine/ui/graphic.h"

namespace engine::ui {

class Text : public Graphic {
 public:
  const std::string& text() const { return text_; }
  void setText(std::string text);
  // Writes a number through `format` (a number pattern such as "0", "+#;-#;0" or "0.#"; empty
  // means the shortest form).
  void setNumber(float value);

  float fontSize = 32;
  Color color = Color::white();
  Alignment alignment = Alignment::Center;
  Color outline = Color::clear();
  float outlineWidth = 0;
  Color shadow = Color::clear();
  Vec2 shadowOffset{2, -2};
  std::string format;
  // Shrinks the font (never grows it), with its outline and shadow, until the widest line and
  // its outline fit the rect's width: a title keeps inside its rect whatever the text or screen.
  bool fitWidth = false;

  void draw(UiDrawList& list, const Rect& rect, float alpha, float scale) override;

  std::string text_;
};

}  // namespace engine::ui
