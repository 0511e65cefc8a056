/*
 * Turns the player's current strength into body shape and scale: a strength change or the start
 * channel leads to SetBody(), which reads the strength afresh and hands both glides their targets.
 */
#include "game/player/body.h"

#include "game/character/body_shape.h"
#include "game/core/tween.h"

namespace game {

using body::clampTo;
using body::glideScale;
using body::glideShapes;
using body::scaleFraction;

namespace {

// SetBody is overloaded, so the typed pointer is what picks the overload each bind gets.
constexpr void (PlayerBodyManager::*kSetBodyOnChange)(float) = &PlayerBodyManager::SetBody;
constexpr void (PlayerBodyManager::*kSetBodyOnStart)() = &PlayerBodyManager::SetBody;

}  // namespace

void PlayerBodyManager::activated() {
  listen(_strength->OnChange, engine::Delegate<void(float)>::bind<kSetBodyOnChange>(this));
  listen(_start, engine::Delegate<void()>::bind<kSetBodyOnStart>(this));
}

void PlayerBodyManager::SetBody(float /*_*/) { SetBody(); }

void PlayerBodyManager::SetBody() {
  // Both references must resolve; with either one gone, neither glide is started.
  if (!Configured()) return;
  SetMuscle();
  SetScale();
}

bool PlayerBodyManager::Configured() const { return _mesh.get() && _scaled.get(); }

void PlayerBodyManager::SetMuscle() { glideShapes(*this, _tween, _mesh, clampTo(_strength->Value(), 0, _maxMuscle->Value())); }

void PlayerBodyManager::SetScale() {
  glideScale(*this, _scaleTween, _scaled, scaleFraction(_strength->Value(), _maxMuscle->Value()), _minScale->Value(), _maxScale->Value());
}

}  // namespace game
