/*
 * Gives the UI its rectangle, with y growing upwards, and the nine alignments together with the
 * names that stand for them as text.
 */
#pragma once
#include <utility>

#include "engine/data/field_codec.h"
#include "engine/platform/math.h"

namespace engine::ui {

// A rectangle in pixels, origin bottom-left.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // All four edges count as inside, so a point on the border shared by two touching rectangles is
  // in both. A negative width or height contains nothing.
  bool contains(const Vec2& p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class Alignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

}  // namespace engine::ui

namespace engine {
// The table does not follow the enum by itself: an enumerator added above needs a row here to have
// a name.
template <>
struct EnumNames<ui::Alignment> {
  static constexpr bool known = true;
  static constexpr std::pair<ui::Alignment, const char*> names[] = {
      {ui::Alignment::TopLeft, "TopLeft"},         {ui::Alignment::Top, "Top"},
      {ui::Alignment::TopRight, "TopRight"},       {ui::Alignment::Left, "Left"},
      {ui::Alignment::Center, "Center"},           {ui::Alignment::Right, "Right"},
      {ui::Alignment::BottomLeft, "BottomLeft"},   {ui::Alignment::Bottom, "Bottom"},
      {ui::Alignment::BottomRight, "BottomRight"},
  };
};
}  // namespace engine
