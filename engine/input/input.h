#pragma once
// The input service's face: the touch screen device and its pointer queries, input actions built
// from a fixed description, scripted touches, and the touch screen as the UI's pointer.
//
// Wiring, once per program: the window feeds TouchScreen::of(world) (finger and mouse events, the
// screen size, positions already flipped to bottom-left); connectTouchToUi(world) lets the UI's
// buttons read it; `--input FILE` becomes ScriptedInput::of(world).play(ScriptedInput::load(FILE))
// before the first frame.
#include "engine/data/registry.h"
#include "engine/input/input_action.h"
#include "engine/input/scripted_input.h"
#include "engine/input/touch_screen.h"
#include "engine/input/touch_ui.h"

namespace engine {

// The input service has no configurable types of its own: the game reads touches through its own
// reader asset. Kept so the program registers every service the same way.
void registerInputTypes(TypeRegistry& registry);

}  // namespace engine
