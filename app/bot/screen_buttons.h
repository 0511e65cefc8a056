#pragma once
// The screens as a person sees them: which buttons are up and what each one is for, and where a
// start hint asks for the finger.
#include <vector>

#include "engine/platform/math.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/rect.h"

namespace app::bot {

enum class Role { None, Start, Next, Retry };

struct ScreenButton {
  engine::ui::Button* button;
  engine::ui::Rect rect;
  Role role;
};

// The buttons a person would see and could press now: live, faded fully in and on the screen.
std::vector<ScreenButton> visibleButtons(engine::World& world);
// A start hint on the screen ("Tap to start"), where a person would put the finger.
bool startHint(engine::World& world, engine::Vec2& at);

}  // namespace app::bot
