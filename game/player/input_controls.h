#pragma once
// The game's input actions, fixed in code: one map "GameInputs" with one value action
// "TouchInput" bound to the touchscreen's primary touch, with the initial-state check on so a
// finger already down when the map is enabled is reported at once. The touch reader asset is the
// only owner; gameplay never sees this layer.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/input/input_action.h"

namespace game {

class IGameInputsActions {
 public:
  virtual ~IGameInputsActions() = default;
  virtual void OnTouchInput(const engine::InputActionContext& context) = 0;
};

class InputControls {
 public:
  // The description the action collection is built from; public so tests and tools can read it.
  static engine::InputActionsDescription Description();

  // Builds the collection and looks up the map and the action; a lookup that fails throws
  // std::out_of_range naming what is missing.
  InputControls();
  InputControls(const InputControls&) = delete;
  InputControls& operator=(const InputControls&) = delete;

  class GameInputsActions {
   public:
    explicit GameInputsActions(InputControls& owner) : _owner(&owner) {}
    engine::InputAction& TouchInput() const { return *_owner->_touchInput; }
    engine::InputActionMap& Get() const { return *_owner->_gameInputs; }
    void Enable() const { Get().enable(); }
    void Disable() const { Get().disable(); }
    bool enabled() const { return Get().enabled(); }
    // One handler hears the action's start, every change of its value and its end; registering
    // another first takes the previous one off all three.
    void SetCallbacks(IGameInputsActions* instance) const;

   private:
    InputControls* _owner;
  };

  GameInputsActions GameInputs() { return GameInputsActions(*this); }

  // Forwarded to the collection.
  void Enable();
  void Disable();
  engine::InputAction* FindAction(std::string_view name) const;
  std::vector<engine::InputAction*> Actions() const;
  bool Contains(const engine::InputAction& action) const;

 private:
  std::unique_ptr<engine::InputActions> _asset;
  engine::InputActionMap* _gameInputs = nullptr;
  engine::InputAction* _touchInput = nullptr;
  IGameInputsActions* _callbacks = nullptr;
};

}  // namespace game
