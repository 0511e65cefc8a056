#pragma once
// Haptic pulses for the scene configuration: wired events (buttons, channel listeners) call its
// operations by name, so punches, coins and presses can be felt without code of their own.
#include "engine/scene/component.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class HapticFeedback : public engine::Component {
 public:
  void Light();
  void Medium();
  void Success();
};

void registerHapticFeedback(engine::TypeRegistry& registry);

}  // namespace game
