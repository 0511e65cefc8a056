#include "game/player/body.h"

#include "game/character/body_shape.h"
#include "game/core/tween.h"
#include "engine/data/config_check.h"

namespace game {

using body::clampTo;
using body::glideScale;
using body::glideShapes;
using body::scaleFraction;

namespace {

constexpr void (PlayerBodyManager::*kSetBodyOnChange)(float) = &PlayerBodyManager::SetBody;
constexpr void (PlayerBodyManager::*kSetBodyOnStart)() = &PlayerBodyManager::SetBody;

}  // namespace

void PlayerBodyManager::created() {
  engine::checkConfigured(*this, "PlayerBodyManager",
                  {{"_mesh", _mesh.isSet()},
                   {"_scaled", _scaled.isSet()},
                   {"_strength", _strength != nullptr},
                   {"_maxMuscle", _maxMuscle != nullptr},
                   {"_minScale", _minScale != nullptr},
                   {"_maxScale", _maxScale != nullptr},
                   {"_start", _start != nullptr}});
}

void PlayerBodyManager::activated() {
  if (_strength) _strength->OnChange.subscribe(engine::Delegate<void(float)>::bind<kSetBodyOnChange>(this));
  if (_start) _start->AddListener(engine::Delegate<void()>::bind<kSetBodyOnStart>(this));
}

void PlayerBodyManager::deactivated() {
  if (_strength) _strength->OnChange.unsubscribe(engine::Delegate<void(float)>::bind<kSetBodyOnChange>(this));
  if (_start) _start->RemoveListener(engine::Delegate<void()>::bind<kSetBodyOnStart>(this));
}

void PlayerBodyManager::SetBody(float /*_*/) { SetBody(); }

void PlayerBodyManager::SetBody() {
  if (!Configured()) return;
  SetMuscle();
  SetScale();
}

bool PlayerBodyManager::Configured() const {
  return _mesh.get() && _scaled.get() && _strength && _maxMuscle && _minScale && _maxScale;
}

void PlayerBodyManager::SetMuscle() {
  glideShapes(*this, _tween, _mesh, clampTo(_strength->Value(), 0, _maxMuscle->Value()));
}

void PlayerBodyManager::SetScale() {
  glideScale(*this, _scaleTween, _scaled, scaleFraction(_strength->Value(), _maxMuscle->Value()), _minScale->Value(),
             _maxScale->Value());
}

}  // namespace game
