/*
 * Builds the touch action collection in code and routes its one action's events to a single
 * handler. GameInputsActions is a view handed out by value, so the handler is remembered in the
 * InputControls behind it. Lookups search the collection's maps.
 */
#include "game/player/input_controls.h"

#include "engine/data/event.h"

namespace game {

engine::InputActionsDescription InputControls::Description() {
  return engine::InputActionsDescription{
      "InputControls",
      {{"GameInputs",
        {{"TouchInput", engine::InputActionType::Value, /*initialStateCheck=*/true, {{std::string(engine::kPrimaryTouchPath)}}}}}}};
}

InputControls::InputControls() : _asset(std::make_unique<engine::InputActions>(Description())) {
  // Both lookups point into the collection _asset owns and must not outlive it.
  _gameInputs = &_asset->map("GameInputs");
  _touchInput = &_gameInputs->action("TouchInput");
}

void InputControls::GameInputsActions::SetCallbacks(IGameInputsActions* instance) const {
  engine::InputAction& action = TouchInput();
  if (IGameInputsActions* previous = _owner->_callbacks) {
    // Unsubscribing needs this freshly bound delegate to match the one subscribed earlier.
    const auto handler = engine::bind<&IGameInputsActions::OnTouchInput>(previous);
    action.started.unsubscribe(handler);
    action.performed.unsubscribe(handler);
    action.canceled.unsubscribe(handler);
  }
  _owner->_callbacks = instance;
  if (instance) {
    const auto handler = engine::bind<&IGameInputsActions::OnTouchInput>(instance);
    action.started.subscribe(handler);
    action.performed.subscribe(handler);
    action.canceled.subscribe(handler);
  }
}

void InputControls::Enable() { _asset->enable(); }

void InputControls::Disable() { _asset->disable(); }

engine::InputAction* InputControls::FindAction(std::string_view name) const {
  // The first map holding the name wins; null means none does.
  for (const auto& map : _asset->maps())
    if (engine::InputAction* a = map->findAction(name)) return a;
  return nullptr;
}

std::vector<engine::InputAction*> InputControls::Actions() const {
  std::vector<engine::InputAction*> out;
  for (const auto& map : _asset->maps())
    for (const auto& a : map->actions()) out.push_back(a.get());
  return out;
}

bool InputControls::Contains(const engine::InputAction& action) const {
  // Compares addresses, so an action of the same name from another collection does not count.
  for (const engine::InputAction* a : Actions())
    if (a == &action) return true;
  return false;
}

}  // namespace game
