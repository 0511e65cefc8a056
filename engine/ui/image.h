#pragma once
// A UI image: a flat or rounded rectangle of colour, or a sprite (a PNG below content/) tinted by
// the colour. `fill` cuts it from the left, for bars and slider fills.
#include "engine/ui/graphic.h"
#include "engine/ui/texture.h"

namespace engine::ui {

class Image : public Graphic {
 public:
  Color color = Color::white();
  TexturePtr sprite;
  float cornerRadius = 0;  // canvas units; rounded rectangles only (not sprites)
  float fill = 1;          // 0..1 of the width, from the left

  void draw(UiDrawList& list, const Rect& rect, float alpha, float scale) override;
};

// The UI group multiplies the alpha of everything below it (itself included).
class UiGroup : public Component {
 public:
  float alpha() const { return alpha_; }
  void setAlpha(float alpha) { alpha_ = clamp01(alpha); }
  float alpha_ = 1;
};

// A value between min and max, shown by a fill image.
class Slider : public Component {
 public:
  float minValue = 0;
  float maxValue = 1;
  float value() const { return value_; }
  void setValue(float v);
  float normalizedValue() const;
  Ref<Image> fillImage;

  void activated() override { setValue(value_); }
  float value_ = 0;
};

}  // namespace engine::ui

namespace engine {
template <>
struct FieldCodec<TexturePtr> {
  static const char* typeName() { return "image file"; }
  static void read(const Json& j, TexturePtr& out, LoadContext& ctx);
};
}  // namespace engine
