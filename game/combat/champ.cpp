#include "game/combat/champ.h"

#include <algorithm>

#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"
#include "game/audio/sound_manager.h"

namespace game {

namespace {

constexpr float kLaunchUp = 20;
constexpr float kLandingHop = 10;

// Deepest bodies first, then their parents; the champion's own object is left alone.
void setVelocities(engine::Transform& tr, const engine::Vec3& v) {
  for (engine::Transform* child : tr.children()) {
    setVelocities(*child, v);
    if (engine::RigidBody* rb = child->object().getComponent<engine::RigidBody>()) rb->setVelocity(v);
  }
}

}  // namespace

void Champ::Throw() {
  const float speed = 0.5f * _force->Value() + 0.5f * _strength->Value();
  // Never backwards, even under a maximum configured below 0.
  const float forward = std::max(0.0f, std::min(speed, _maxVelocity->Value()));
  setVelocities(transform(), engine::Vec3(0, kLaunchUp, forward));
  SoundManager::Play("hit", 0, true, 1, 0.2f, 1);
}

void Champ::Stop() { setVelocities(transform(), engine::Vec3(0, kLandingHop, 0)); }

void SetEnemyThrow::SetFirstThrow() { _throw->Value(_firstValue); }

void SetEnemyThrow::SetSecondThrow() { _throw->Value(_secondValue); }

void SetEnemyThrow::SetThirdThrow() { _throw->Value(_thirdValue); }

}  // namespace game
