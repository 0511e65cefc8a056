#pragma once
// Pins the frame rate to 60 and, when asked, draws the smoothed frame time in a strip at the top of
// the screen.
#include <string>

#include "engine/scene/component.h"
#include "engine/ui/rect.h"

namespace engine {
class TypeRegistry;
}

namespace game::legacy {

class ForcedFramerate : public engine::Component {
 public:
  float deltaTime = 0;
  bool showFps = false;

  // The program's --show-fps: every ForcedFramerate draws its overlay while this is on, whatever
  // its own setting.
  static void SetShowFps(bool on);
  static bool ShowFpsForced();

  void firstFrame() override;
  void everyFrame() override;
  void immediateUi() override;

  // What the overlay reads and where it goes (pixels, origin bottom-left).
  std::string OverlayText() const;
  engine::ui::Rect OverlayRect() const;
};

// Deactivates its own object; for wiring (animation events, buttons).
class DisableGO : public engine::Component {
 public:
  void SetGoToDisabled();
};

void registerForcedFramerate(engine::TypeRegistry& registry);

}  // namespace game::legacy
