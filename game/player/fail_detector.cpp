#include "game/player/fail_detector.h"

#include "engine/data/registry.h"
#include "game/core/game_timer.h"
#include "game/core/while_alive.h"

namespace game {

namespace {
const char* const kCoyoteTimer = "Coyote Time";
// Vertical speed below which the character counts as falling; the track's bumps stay above it.
constexpr float kFallSpeed = -2.0f;
}  // namespace

void FailDetector::Fail() {
  _failed = true;
  _fail->Invoke();
  _fail->Silent(true);
}

void FailDetector::activated() {
  listen(_started, engine::bind<&FailDetector::GameStart>(this));
  listen(_strength->OnChange, engine::bind<&FailDetector::CheckStrength>(this));
}

void FailDetector::deactivated() {
  // The fail channel outlives the scene: a grace period left running would fail the next
  // attempt, or this one after a switch-off mid-fall.
  if (_startedFall) {
    _startedFall = false;
    Quellan::GameTimer::CancleTimer(kCoyoteTimer);
  }
}

void FailDetector::firstFrame() { _start = false; }

void FailDetector::GameStart() { _start = true; }

// The change itself does not matter: any write that leaves the strength at 0 or below fails.
void FailDetector::CheckStrength(float /*change*/) {
  if (_failed) return;
  if (_strength->Value() > 0) return;
  Fail();
}

void FailDetector::physicsStep() {
  if (!_start || _failed) return;
  engine::CharacterMover* mover = _controller.get();
  if (!mover) return;
  const float vy = mover->velocity().y;
  if (vy < kFallSpeed) {
    if (_startedFall) return;
    _startedFall = true;
    const unsigned fall = ++_fall;
    Quellan::GameTimer::CreateTimer(kCoyoteTimer, _coyoteTime,
                                    Quellan::WhileAlive(this, [fall](FailDetector& self) { self.CoyoteTimeOver(fall); }));
  } else if (_startedFall) {
    _startedFall = false;
    Quellan::GameTimer::CancleTimer(kCoyoteTimer);
  }
}

// A cancelled grace period should never get here; if one does, it finds its fall over (or a newer
// one under way) and leaves the run alone.
void FailDetector::CoyoteTimeOver(unsigned fall) {
  if (!isActiveAndEnabled() || !_startedFall || fall != _fall) return;
  _fail->Invoke();
}

void registerFailDetector(engine::TypeRegistry& r) {
  r.component<FailDetector>("FailDetector")
      .field("_fail", &FailDetector::_fail)
      .required()
      .field("_started", &FailDetector::_started)
      .required()
      .field("_strength", &FailDetector::_strength)
      .required()
      .field("_controller", &FailDetector::_controller)
      .required()
      .field("_coyoteTime", &FailDetector::_coyoteTime)
      .op("Fail", &FailDetector::Fail);
}

}  // namespace game
