#pragma once
// The one source of touches for gameplay: the primary finger's state turned into three plain
// events carrying its screen position in pixels from the bottom-left.
//
//   listen(_inputs->OnTouchDown, engine::bind<&PlayerController::TouchDown>(this));  // in activated()
//
// Only the touch's phase decides the event, never which notification of the action brought it:
// the action's start and its first value change both report the began phase, so listeners hear
// a down twice and must tolerate it. A held, unmoving finger says nothing.
#include <memory>

#include "engine/data/asset.h"
#include "engine/data/event.h"
#include "engine/platform/math.h"
#include "game/player/input_controls.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class InputReaderSO : public engine::Asset, public IGameInputsActions {
 public:
  engine::Event<engine::Vec2> OnTouchDown;
  engine::Event<engine::Vec2> OnTouchMove;
  engine::Event<engine::Vec2> OnTouchUp;

  // The asset's activation: the first call builds the controls and enables the map on the
  // current world's touch screen, where it stays until the game exits; later calls do nothing.
  void OnEnable();
  void loaded() override { OnEnable(); }

  void OnTouchInput(const engine::InputActionContext& context) override;

  // Null until the first activation.
  InputControls* Controls() const { return _controls.get(); }

 private:
  std::unique_ptr<InputControls> _controls;
};

void registerInputReader(engine::TypeRegistry& registry);

}  // namespace game
