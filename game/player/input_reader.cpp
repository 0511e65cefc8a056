/*
 * Builds the touch controls on first activation, registers itself as their handler and raises one
 * of three position events according to the touch's phase.
 */
#include "game/player/input_reader.h"

#include "engine/data/registry.h"
#include "engine/input/touch_screen.h"

namespace game {

void InputReaderSO::OnEnable() {
  if (_controls) return;
  _controls = std::make_unique<InputControls>();
  // Subscribed before the map is enabled, so a finger already down at that moment is not missed.
  _controls->GameInputs().SetCallbacks(this);
  _controls->GameInputs().Enable();
}

void InputReaderSO::OnTouchInput(const engine::InputActionContext& context) {
  const engine::TouchState& touch = context.readValue();
  switch (touch.phase) {
    case engine::TouchPhase::Began: OnTouchDown.raise(touch.position); break;
    case engine::TouchPhase::Moved: OnTouchMove.raise(touch.position); break;
    case engine::TouchPhase::Ended:
    case engine::TouchPhase::Canceled: OnTouchUp.raise(touch.position); break;
    case engine::TouchPhase::None:
    case engine::TouchPhase::Stationary: break;
  }
}

void registerInputReader(engine::TypeRegistry& r) { r.asset<InputReaderSO>("InputReaderSO"); }

}  // namespace game
