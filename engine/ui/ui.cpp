/*
 * Ties the names used in content to the UI components. Each field names a data member, and each
 * opFn names an operation that runs a small function on the component. A name here is what content
 * refers to, so renaming one breaks content that uses it.
 */
#include "engine/ui/ui.h"

#include "engine/data/registry.h"

namespace engine {

void registerUiTypes(TypeRegistry& r) {
  using namespace ui;
  // Canvas stands for the whole set, so a second call on the same registry adds nothing.
  if (r.find("Canvas")) return;
  r.component<Canvas>("Canvas")
      .field("mode", &Canvas::mode)
      .field("sortOrder", &Canvas::sortOrder)
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("screenMatch", &Canvas::screenMatch)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .field("referenceHeight", &Canvas::referenceHeight)
      .field("size", &Canvas::size)
      .field("worldScale", &Canvas::worldScale);
  r.component<UiRect>("UiRect")
      .field("anchorMin", &UiRect::anchorMin)
      .field("anchorMax", &UiRect::anchorMax)
      .field("pivot", &UiRect::pivot)
      .field("position", &UiRect::position)
      .field("size", &UiRect::size);
  // The field is bound to text_ itself, so filling it bypasses setText and writes no trace line;
  // the SetText and SetNumber operations do go through it.
  r.component<Text>("Text")
      .field("text", &Text::text_)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("alignment", &Text::alignment)
      .field("outline", &Text::outline)
      .field("outlineWidth", &Text::outlineWidth)
      .field("shadow", &Text::shadow)
      .field("shadowOffset", &Text::shadowOffset)
      .field("format", &Text::format)
      .field("fitWidth", &Text::fitWidth)
      .opFn("SetText", [](Text& t, std::string s) { t.setText(std::move(s)); })
      .opFn("SetNumber", [](Text& t, float v) { t.setNumber(v); });
  r.component<Unseen>("Unseen");
  r.component<Image>("Image")
      .field("color", &Image::color)
      .field("sprite", &Image::sprite)
      .field("cornerRadius", &Image::cornerRadius)
      .field("fill", &Image::fill);
  r.component<UiGroup>("UiGroup").field("alpha", &UiGroup::alpha_).opFn("SetAlpha", [](UiGroup& g, float a) { g.setAlpha(a); });
  // The value is stored as given. Slider::activated then passes it through setValue, which clamps
  // it and updates the fill image.
  r.component<Slider>("Slider")
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("value", &Slider::value_)
      .field("fillImage", &Slider::fillImage)
      .opFn("SetValue", [](Slider& s, float v) { s.setValue(v); });
  r.component<Button>("Button")
      .field("onClick", &Button::onClick)
      .field("interactable", &Button::interactable)
      .opFn("SetInteractable", [](Button& b, bool on) { b.interactable = on; });
}

}  // namespace engine
