#include "game/combat/enemy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/rigid_body.h"
#include "engine/platform/random.h"
#include "game/character/character_animation.h"
#include "game/combat/enemy_holder.h"
#include "game/combat/ragdoll_enabler.h"
#include "game/core/physics_relays.h"

namespace game {

namespace {

constexpr float kMaxFloat = std::numeric_limits<float>::max();

float atLeast(float value, float low) { return std::clamp(value, low, kMaxFloat); }

// Halves go to the even neighbour, whatever rounding mode the floating-point unit was left in.
float roundHalfEven(float x) {
  const float down = std::floor(x);
  const float diff = x - down;
  if (diff < 0.5f) return down;
  if (diff > 0.5f) return down + 1;
  return std::fmod(down, 2.0f) == 0 ? down : down + 1;
}

// The bonus a player stronger than planned gets out of the missing points: at least 1 and less
// than the rounded cap, so some points stay in the pool for later enemies. A cap that rounds
// below 1 (the pool has gone negative, or the player is ahead by less than a point) gives
// nothing, which keeps the enemy beatable.
int bonus(float d, float cap) {
  if (d == 0) return 0;
  const float n = roundHalfEven(cap);
  if (!(n >= 1)) return 0;
  if (n == 1) return 1;
  const float top = std::min(n, static_cast<float>(std::numeric_limits<int>::max() / 2));
  return engine::random::range(1, static_cast<int>(top));
}

}  // namespace

void Enemy::StrengthChange(float value) { _strengthChange = value < 0 ? value : atLeast(value, 1.0f); }

void Enemy::activated() {
  _enemyHolder->AddEnemy(this);
  listen(_trigger, &EventTriggerCollider::OnEnter, engine::bind<&Enemy::Fight>(this));
  listen(_enemyHit, engine::bind<&Enemy::LoseFight>(this));
  listen(_playerFail, engine::bind<&Enemy::OnFinish>(this));
}

// Out of the registry before the engine unsubscribes it.
void Enemy::deactivated() { _enemyHolder->RemoveEnemy(this); }

void Enemy::SetStrength(engine::SceneObject* /*entering*/) {
  if (_finished || !_playerStrength || !_missingPoints) return;
  const float p = _playerStrength->Value();
  const float c = _strengthChange;
  const float m = _missingPoints->Value();

  if (c < 0) {
    _strength = p - c;
  } else if (p <= c) {
    // The player cannot reach the plan: the enemy stays just beatable, and the shortfall is kept
    // for later enemies to hand out.
    _strength = atLeast(p - 1, 1.0f);
    _missingPoints->Value(m + (c - p - 1));
  } else if (m == 0) {
    _strength = c;
  } else {
    const float d = p - c - 1;
    const int r = bonus(d, std::min(d, m));
    _missingPoints->Value(atLeast(m - (static_cast<float>(r) + c), 0.0f));
    _strength = c + static_cast<float>(r);
  }
  OnStrengthSet.raise();
}

void Enemy::Fight(engine::SceneObject* /*entering*/) {
  if (_finished || _fought || !_playerStrength) return;
  _fought = true;
  const float p = _playerStrength->Value();
  const float diff = p - _strength;
  if (diff > 0) {
    // The punch listeners hear of the win before the strength grows, so they see the fight as it
    // was; the strength listeners then hear a change of exactly +_strength.
    if (_playerPunch) _playerPunch->Invoke(this);
    _playerStrength->Value(_strength + _playerStrength->Value());
  } else {
    _playerStrength->Value(p + diff);
    if (CharacterAnimationControls* anim = _anim.get()) anim->PunchRand();
  }
}

void Enemy::LoseFight(Enemy* enemy) {
  // Every enemy hears every hit. One already down pays nothing more: the punch that lands twice,
  // or a glove that touches it again, must not mint coins or keep throwing it.
  if (enemy != this || _knockedOut) return;
  _knockedOut = true;
  if (CharacterAnimationControls* anim = _anim.get()) anim->Disable();
  if (RagdollEnabler* ragdoll = _ragdoll.get()) ragdoll->Enable();
  _coin->Value(Quellan::IntSO::WrapAdd(_coin->Value(), 1));
  // The ragdoll was released just above; the body takes the impulse as the free body it now is.
  if (engine::RigidBody* rb = _rb.get()) rb->addForce(_throw->Value(), engine::ForceMode::Impulse);
  OnDefeat.Invoke();
}

void Enemy::OnFinish() { _finished = true; }

}  // namespace game
