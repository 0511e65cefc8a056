/*
 * Builds input actions from a description and turns the touch screen's state into started,
 * performed and canceled notifications. Enabling a map attaches it to one device; each update then
 * passes that device's primary touch to every action while the map stays enabled. An action's
 * stored phase is only ever Disabled, Waiting or Started, while Performed and Canceled appear just
 * in the notifications. Listeners run in the middle of these steps and may disable the map, so
 * state is changed before they are called and checked again afterwards.
 */
#include "engine/input/input_action.h"

#include <stdexcept>

namespace engine {

const char* inputActionPhaseName(InputActionPhase phase) {
  switch (phase) {
    case InputActionPhase::Disabled: return "disabled";
    case InputActionPhase::Waiting: return "waiting";
    case InputActionPhase::Started: return "started";
    case InputActionPhase::Performed: return "performed";
    case InputActionPhase::Canceled: return "canceled";
  }
  return "?";
}

namespace {
// What a notification compares to decide whether the value changed. The delta is left out on
// purpose: it falls back to zero the frame after a move, which is no news to anyone.
bool sameValue(const TouchState& a, const TouchState& b) {
  return a.touchId == b.touchId && a.phase == b.phase && a.position == b.position;
}
}  // namespace

// --- InputAction --------------------------------------------------------------------------------

InputAction::InputAction(InputActionMap& map, const InputActionDescription& d)
    : map_(&map), name_(d.name), type_(d.type), initialStateCheck_(d.initialStateCheck) {
  // An empty list is accepted: such an action can be enabled, but it has no control to follow, so
  // it stays Waiting and never notifies.
  for (const InputBindingDescription& b : d.bindings) {
    if (b.path != kPrimaryTouchPath)
      throw std::invalid_argument("input action \"" + map.name() + "/" + d.name + "\": no control \"" + b.path +
                                  "\" to bind to (there is \"" + std::string(kPrimaryTouchPath) + "\")");
    bindings_.push_back(b.path);
  }
}

const TouchState* InputAction::control(const TouchScreen& device) const {
  // Every binding names the primary touch for now; more controls would pick the first actuated.
  return bindings_.empty() ? nullptr : &device.primaryTouch();
}

void InputAction::notify(const Notification& n, InputActionPhase phase, const TouchState& value, const TouchScreen& device) {
  // Stored before raising, so readValue() inside a listener agrees with the context. It is also
  // what the next update compares against to detect a change.
  value_ = value;
  const InputActionContext ctx{*this, phase, value_, device.world().clock().realTimeExact()};
  n.raise(ctx);
}

void InputAction::enable(const TouchScreen& device) {
  if (phase_ != InputActionPhase::Disabled) return;
  phase_ = InputActionPhase::Waiting;
  const TouchState* c = control(device);
  if (initialStateCheck_ && c && c->isInProgress()) {
    phase_ = InputActionPhase::Started;
    const TouchState now = *c;
    notify(started, InputActionPhase::Started, now, device);
    // A started listener may have disabled the map. The action has then already raised canceled,
    // and a performed after that would come out of order.
    if (phase_ == InputActionPhase::Started) notify(performed, InputActionPhase::Performed, now, device);
  }
}

void InputAction::disable(const TouchScreen* device) {
  // Remembered before the phase is overwritten, since only an action in progress owes its
  // listeners a canceled. By the time they hear it, enabled() is already false.
  const bool wasStarted = phase_ == InputActionPhase::Started;
  phase_ = InputActionPhase::Disabled;
  // Whoever heard the start hears the end, even when the map goes away mid-touch.
  if (wasStarted && device) {
    const TouchState* c = control(*device);
    notify(canceled, InputActionPhase::Canceled, c ? *c : value_, *device);
  }
}

void InputAction::update(const TouchScreen& device) {
  const TouchState* c = control(device);
  if (!c || phase_ == InputActionPhase::Disabled) return;
  // Copied: a listener may feed or disable things, the frame's value must not move under it.
  const TouchState now = *c;
  // A touch that begins, moves and ends over three frames gives started and performed, then
  // performed, then canceled. The frame that starts the action returns early, so performed is not
  // raised twice.
  if (phase_ == InputActionPhase::Waiting) {
    // A touch that was in progress before the map was enabled (without the initial-state check)
    // is not ours; the next one to begin is.
    if (now.phase != TouchPhase::Began) return;
    phase_ = InputActionPhase::Started;
    notify(started, InputActionPhase::Started, now, device);
    if (phase_ == InputActionPhase::Started) notify(performed, InputActionPhase::Performed, now, device);
    return;
  }
  // Started.
  if (!now.isInProgress()) {
    // Back to Waiting before notifying, so a canceled listener that disables the map does not set
    // off a second canceled.
    phase_ = InputActionPhase::Waiting;
    notify(canceled, InputActionPhase::Canceled, now, device);
    return;
  }
  if (!sameValue(now, value_)) notify(performed, InputActionPhase::Performed, now, device);
}

// --- InputActionMap -----------------------------------------------------------------------------

InputActionMap::InputActionMap(const InputActionMapDescription& d) : name_(d.name) {
  if (d.name.empty()) throw std::invalid_argument("an input action map needs a name");
  for (const InputActionDescription& a : d.actions) {
    if (a.name.empty()) throw std::invalid_argument("input action map \"" + d.name + "\": an action needs a name");
    // Only the actions built so far are searched, so the second of two equal names is the one
    // refused. Each action is held by pointer, which keeps references to it valid as the list
    // grows.
    if (findAction(a.name)) throw std::invalid_argument("input action map \"" + d.name + "\": two actions named \"" + a.name + "\"");
    actions_.push_back(std::make_unique<InputAction>(*this, a));
  }
}

InputActionMap::~InputActionMap() {
  // Destroying an enabled map only detaches it; no canceled is raised, so call disable() first if
  // listeners need to hear the end.
  if (device_) device_->detachMap(*this);
}

InputAction* InputActionMap::findAction(std::string_view name) const {
  for (auto& a : actions_)
    if (a->name() == name) return a.get();
  return nullptr;
}

InputAction& InputActionMap::action(std::string_view name) const {
  if (InputAction* a = findAction(name)) return *a;
  throw std::out_of_range("input action map \"" + name_ + "\" has no action \"" + std::string(name) + "\"");
}

void InputActionMap::enable() {
  // The world is looked up first, so this throws without one even when the map is already enabled.
  World* w = World::current();
  if (!w) throw std::logic_error("input action map \"" + name_ + "\": enabled with no world to take touches from");
  enable(TouchScreen::of(*w));
}

void InputActionMap::enable(TouchScreen& device) {
  if (device_ == &device) return;
  // Moving to another device ends running actions against the old one first, so their canceled
  // carries that device's touch.
  if (device_) disable();
  device_ = &device;
  device.attachMap(*this);
  for (auto& a : actions_) a->enable(device);
}

void InputActionMap::disable() {
  if (!device_) return;
  TouchScreen* device = device_;
  // Cleared before the actions are disabled, so a canceled listener sees the map as disabled and a
  // nested disable() returns at once. The local copy still supplies the touch and the time for
  // those notifications.
  device_ = nullptr;
  device->detachMap(*this);
  for (auto& a : actions_) a->disable(device);
}

void InputActionMap::update() {
  for (auto& a : actions_) {
    if (!device_) return;  // a listener disabled the map
    a->update(*device_);
  }
}

void InputActionMap::deviceGone() {
  // With the pointer cleared, the destructor will not try to detach from a device that is gone.
  // Passing null below is what keeps the actions silent.
  device_ = nullptr;
  for (auto& a : actions_) a->disable(nullptr);
}

// --- InputActions -------------------------------------------------------------------------------

InputActions::InputActions(const InputActionsDescription& d) : name_(d.name) {
  for (const InputActionMapDescription& m : d.maps) {
    if (findMap(m.name)) throw std::invalid_argument("input actions \"" + d.name + "\": two maps named \"" + m.name + "\"");
    maps_.push_back(std::make_unique<InputActionMap>(m));
  }
}

InputActionMap* InputActions::findMap(std::string_view name) const {
  for (auto& m : maps_)
    if (m->name() == name) return m.get();
  return nullptr;
}

InputActionMap& InputActions::map(std::string_view name) const {
  if (InputActionMap* m = findMap(name)) return *m;
  throw std::out_of_range("input actions \"" + name_ + "\" have no map \"" + std::string(name) + "\"");
}

void InputActions::enable() {
  // Each map looks up the current world itself. With no world the first one throws, so this call
  // enables nothing.
  for (auto& m : maps_) m->enable();
}
void InputActions::disable() {
  for (auto& m : maps_) m->disable();
}

}  // namespace engine
