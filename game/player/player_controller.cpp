#include "game/player/player_controller.h"

#include <cmath>

#include "engine/data/registry.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace game {

namespace {
// Screen pixels of horizontal finger travel to world units of steering.
constexpr float kPixelsToWorld = 0.05f;
}  // namespace

void PlayerController::created() { _transform = &transform(); }

void PlayerController::activated() {
  listen(_inputs->OnTouchDown, engine::bind<&PlayerController::TouchDown>(this));
  listen(_inputs->OnTouchMove, engine::bind<&PlayerController::TouchMove>(this));
  listen(_start, engine::bind<&PlayerController::OnStart>(this));
  listen(_phaseTwo, engine::bind<&PlayerController::EndPhase>(this));
  listen(_fail, engine::bind<&PlayerController::Fail>(this));
  listen(_endPunch, engine::bind<&PlayerController::FinishPunch>(this));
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
  if (!self || !target || !mover) return;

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
      .ownComponent(&PlayerController::_controller)
      .required()
      .field("_inputs", &PlayerController::_inputs)
      .required()
      // World units a second along the track: 0 never gets anywhere, and far above the shipped
      // 8.5 the runner crosses a fight volume between two physics steps.
      .field("_speed", &PlayerController::_speed)
      .required()
      .positive(100)
      .field("_lerp", &PlayerController::_lerp)
      .required()
      .field("_target", &PlayerController::_target)
      .required()
      .field("_minX", &PlayerController::_minX)
      .field("_maxX", &PlayerController::_maxX)
      .field("_start", &PlayerController::_start)
      .required()
      .field("_fail", &PlayerController::_fail)
      .required()
      .field("_phaseTwo", &PlayerController::_phaseTwo)
      .required()
      .field("_endPunch", &PlayerController::_endPunch)
      .required();
}

}  // namespace game
