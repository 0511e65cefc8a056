#pragma once
// A button: a press and a release inside its rectangle fire onClick; releasing outside, or a
// cancelled touch, does nothing. Only the topmost interactable button under the finger takes the
// press.
#include "engine/data/wired_event.h"
#include "engine/scene/component.h"

namespace engine::ui {

class Button : public Component {
 public:
  WiredEvent<> onClick;
  bool interactable = true;
  bool pressed() const { return pressed_; }

  void activated() override;
  void deactivated() override;

  bool pressed_ = false;
  int slot_ = -1;
};

}  // namespace engine::ui
