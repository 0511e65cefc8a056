#pragma once
// The UI: canvases in screen space (pixels, origin bottom-left) or world space (labels over
// characters), rectangles laid out by anchors, texts, images, UI groups, sliders, buttons, and
// immediate-mode labels. The renderer draws what the UI system builds.
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/color.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/number_format.h"
#include "engine/ui/screen.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/unseen.h"

namespace engine {

class TypeRegistry;

// Canvas, UiRect, Text, Image, UiGroup, Slider and Button, with their fields and operations.
void registerUiTypes(TypeRegistry& registry);

}  // namespace engine
