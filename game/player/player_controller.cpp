#include "game/player/player_controller.h"

#include <cmath>

#include "engine/data/registry.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/data/config_check.h"

namespace game {

namespace {
// Screen pixels of horizontal finger travel to world units of steering.
constexpr float kPixelsToWorld = 0.05f;
}  // namespace

void PlayerController::created() {
  _transform = &transform();
  _controller = object().getComponent<engine::CharacterMover>();
  engine::checkConfigured(*this, "PlayerController",
                                {{"a CharacterMover on its object", _controller.isSet()},
                                 {"_inputs", _inputs != nullptr},
                                 {"_speed", _speed != nullptr},
                                 {"_lerp", _lerp != nullptr},
                                 {"_target", _target.isSet()},
                                 {"_start", _start != nullptr},
                                 {"_fail", _fail != nullptr},
                                 {"_phaseTwo", _phaseTwo != nullptr},
                                 {"_endPunch", _endPunch != nullptr}});
}

void PlayerController::activated() {
  if (_inputs) {
    _inputs->OnTouchDown.subscribe(engine::bind<&PlayerController::TouchDown>(this));
    _inputs->OnTouchMove.subscribe(engine::bind<&PlayerController::TouchMove>(this));
  }
  if (_start) _start->AddListener(engine::bind<&PlayerController::OnStart>(this));
  if (_phaseTwo) _phaseTwo->AddListener(engine::bind<&PlayerController::EndPhase>(this));
  if (_fail) _fail->AddListener(engine::bind<&PlayerController::Fail>(this));
  if (_endPunch) _endPunch->AddListener(engine::bind<&PlayerController::FinishPunch>(this));
}

void PlayerController::deactivated() {
  if (_inputs) {
    _inputs->OnTouchDown.unsubscribe(engine::bind<&PlayerController::TouchDown>(this));
    _inputs->OnTouchMove.unsubscribe(engine::bind<&PlayerController::TouchMove>(this));
  }
  if (_start) _start->RemoveListener(engine::bind<&PlayerController::OnStart>(this));
  if (_phaseTwo) _phaseTwo->RemoveListener(engine::bind<&PlayerController::EndPhase>(this));
  if (_fail) _fail->RemoveListener(engine::bind<&PlayerController::Fail>(this));
  if (_endPunch) _endPunch->RemoveListener(engine::bind<&PlayerController::FinishPunch>(this));
}

void PlayerController::OnStart() {
  _isActive = true;
  _controlActive = true;
  _hasTouch = false;
}

// Control stays as it was: drags still move the target, which no longer moves the character.
void PlayerController::Fail() { _isActive = false; }

void PlayerController::EndPhase() {
  _isActive = true;
  _controlActive = false;
  if (engine::Transform* target = _target.get()) target->setPosition(engine::Vec3(0.0f));
}

void PlayerController::FinishPunch() { _isActive = false; }

void PlayerController::TouchDown(engine::Vec2 pos) {
  if (!_controlActive) return;
  _initialTouch = pos;
  _hasTouch = true;
}

void PlayerController::TouchMove(engine::Vec2 pos) {
  if (!_controlActive) return;
  if (!_hasTouch) {
    _initialTouch = pos;
    _hasTouch = true;
    return;
  }
  const float step = (pos.x - _initialTouch.x) * kPixelsToWorld;
  if (std::isnan(step)) return;
  engine::Transform* target = _target.get();
  if (!target) return;
  float x = target->position().x + step;
  // Min first, as the limits are read: a configuration with min above max pins the target to min.
  if (x < _minX) x = _minX;
  else if (x > _maxX) x = _maxX;
  target->setPosition(engine::Vec3(x, 0.0f, 0.0f));
  _initialTouch = pos;
}

void PlayerController::physicsStep() {
  if (!_isActive) return;
  engine::Transform* self = _transform.get();
  engine::Transform* target = _target.get();
  engine::CharacterMover* mover = _controller.get();
  if (!self || !target || !mover || !_speed || !_lerp) return;

  const engine::Vec3 p = self->position();
  const float lerp = _lerp->Value();
  const engine::Vec3 aim(target->position().x, 0.0f, p.z + lerp);
  engine::Vec3 d = aim - p;
  const float length = glm::length(d);
  d = length > 0.00001f ? d / length : engine::Vec3(0.0f);
  self->face(d);

  const engine::Vec3 f = self->forward();
  const float dt = world().clock().physicsStepLength();
  const float speed = _speed->Value();
  const float gy = engine::PhysicsWorld::of(world()).gravity().y;
  // The facing's own tilt is left out: height comes from gravity alone, at a constant rate.
  mover->move(engine::Vec3(speed * dt * f.x, gy * dt, speed * dt * f.z));
}

void registerPlayerController(engine::TypeRegistry& r) {
  r.component<PlayerController>("PlayerController")
      .field("_inputs", &PlayerController::_inputs)
      // World units a second along the track: 0 never gets anywhere, and far above the shipped
      // 8.5 the runner crosses a fight volume between two physics steps.
      .field("_speed", &PlayerController::_speed).positive(100)
      .field("_lerp", &PlayerController::_lerp)
      .field("_target", &PlayerController::_target)
      .field("_minX", &PlayerController::_minX)
      .field("_maxX", &PlayerController::_maxX)
      .field("_start", &PlayerController::_start)
      .field("_fail", &PlayerController::_fail)
      .field("_phaseTwo", &PlayerController::_phaseTwo)
      .field("_endPunch", &PlayerController::_endPunch);
}

}  // namespace game
