#pragma once
// Input actions: named, bindable views on the touch screen, built from a fixed description that
// the game writes down once, such as
//
//   InputActionsDescription{"InputControls", {
//       {"GameInputs", {
//           {"TouchInput", InputActionType::Value, /*initialStateCheck=*/true, {{"<Touchscreen>/primaryTouch"}}},
//       }},
//   }};
//
// A value action bound to a touch follows the touch: `started` when the touch begins, `performed`
// then and on every later change of its value (phase or position) while it is in progress, and
// `canceled` when it ends or is cancelled, or when the map is disabled under it. With the
// initial-state check on, enabling the map while the touch is already in progress starts the
// action at once, inside enable(); without it the action waits for the next touch to begin.
//
// Actions are evaluated once a frame, right after the device settles, so a notification's value
// is the frame's state of the touch, not an intermediate event.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/event.h"
#include "engine/input/touch_screen.h"

namespace engine {

enum class InputActionType : uint8_t { Value };
enum class InputActionPhase : uint8_t { Disabled, Waiting, Started, Performed, Canceled };

const char* inputActionPhaseName(InputActionPhase phase);

// The controls a binding can name.
inline constexpr std::string_view kPrimaryTouchPath = "<Touchscreen>/primaryTouch";

struct InputBindingDescription {
  std::string path;
};
struct InputActionDescription {
  std::string name;
  InputActionType type = InputActionType::Value;
  bool initialStateCheck = false;
  std::vector<InputBindingDescription> bindings;
};
struct InputActionMapDescription {
  std::string name;
  std::vector<InputActionDescription> actions;
};
struct InputActionsDescription {
  std::string name;
  std::vector<InputActionMapDescription> maps;
};

class InputAction;
class InputActionMap;

// What a notification carries: which action, which notification, and the bound control's state.
struct InputActionContext {
  const InputAction& action;
  InputActionPhase phase;  // Started, Performed or Canceled
  const TouchState& value;
  double time;  // real time of the frame
  const TouchState& readValue() const { return value; }
};

class InputAction {
 public:
  using Notification = Event<const InputActionContext&>;

  // Throws std::invalid_argument when a binding names a control that does not exist.
  InputAction(InputActionMap& map, const InputActionDescription& description);
  InputAction(const InputAction&) = delete;
  InputAction& operator=(const InputAction&) = delete;

  const std::string& name() const { return name_; }
  InputActionType type() const { return type_; }
  bool initialStateCheck() const { return initialStateCheck_; }
  const std::vector<std::string>& bindings() const { return bindings_; }
  InputActionMap& actionMap() const { return *map_; }

  // Started while a touch drives the action, Waiting between touches, Disabled with its map.
  InputActionPhase phase() const { return phase_; }
  bool enabled() const { return phase_ != InputActionPhase::Disabled; }
  bool inProgress() const { return phase_ == InputActionPhase::Started; }
  // The value of the last notification (a default state before the first).
  const TouchState& readValue() const { return value_; }

  Notification started;
  Notification performed;
  Notification canceled;

 private:
  friend class InputActionMap;
  void enable(const TouchScreen& device);
  void disable(const TouchScreen* device);
  void update(const TouchScreen& device);
  const TouchState* control(const TouchScreen& device) const;
  void notify(const Notification& n, InputActionPhase phase, const TouchState& value, const TouchScreen& device);

  InputActionMap* map_;
  std::string name_;
  InputActionType type_;
  bool initialStateCheck_;
  std::vector<std::string> bindings_;
  InputActionPhase phase_ = InputActionPhase::Disabled;
  TouchState value_;
};

class InputActionMap {
 public:
  // Throws std::invalid_argument for an empty or repeated name, or a bad binding.
  explicit InputActionMap(const InputActionMapDescription& description);
  ~InputActionMap();
  InputActionMap(const InputActionMap&) = delete;
  InputActionMap& operator=(const InputActionMap&) = delete;

  const std::string& name() const { return name_; }
  InputAction* findAction(std::string_view name) const;
  // Throws std::out_of_range naming the map and the action when there is none.
  InputAction& action(std::string_view name) const;
  const std::vector<std::unique_ptr<InputAction>>& actions() const { return actions_; }

  // Enables on the touch screen of the current world, or on the one given. An enabled map stays
  // with its device: enabling again elsewhere moves it.
  void enable();
  void enable(TouchScreen& device);
  // Cancels actions in progress, then stops listening.
  void disable();
  bool enabled() const { return device_ != nullptr; }
  TouchScreen* device() const { return device_; }

 private:
  friend class TouchScreen;
  void update();      // the device settled a frame
  void deviceGone();  // the device's world is shutting down: no notifications, just let go

  std::string name_;
  std::vector<std::unique_ptr<InputAction>> actions_;
  TouchScreen* device_ = nullptr;
};

// A collection of maps, as the game's description lists them.
class InputActions {
 public:
  // Throws std::invalid_argument naming what is wrong: an empty or repeated name, a binding to a
  // control that does not exist. Nothing is enabled until asked.
  explicit InputActions(const InputActionsDescription& description);

  const std::string& name() const { return name_; }
  InputActionMap* findMap(std::string_view name) const;
  // Throws std::out_of_range naming the collection and the map when there is none.
  InputActionMap& map(std::string_view name) const;
  const std::vector<std::unique_ptr<InputActionMap>>& maps() const { return maps_; }
  void enable();
  void disable();

 private:
  std::string name_;
  std::vector<std::unique_ptr<InputActionMap>> maps_;
};

}  // namespace engine
