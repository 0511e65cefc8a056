#include "game/combat/hit_force.h"

#include <algorithm>

#include "engine/render/particles.h"
#include "engine/scene/scene_object.h"
#include "game/core/game_timer.h"
#include "game/core/while_alive.h"

namespace game {

namespace {

const char* const kReduceTimer = "Force Reduce";
// Long enough never to matter; its finish starts the next one, so the drain has no end.
constexpr float kReduceTimerLength = 3600;
constexpr float kReducePerSecond = 3;

// Never below 0, even for a maximum configured below 0.
float clampForce(float value, float maxForce) { return std::max(0.0f, std::min(value, maxForce)); }

}  // namespace

// --- HitForceManager --------------------------------------------------------------------------

void HitForceManager::activated() {
  listen(_hit, engine::bind<&HitForceManager::OnHit>(this));
  listen(_secondPhase, engine::bind<&HitForceManager::StopTimer>(this));
  listen(_fail, engine::bind<&HitForceManager::StopTimer>(this));
  listen(_end, engine::bind<&HitForceManager::StopTimer>(this));
  listen(_strength->OnChange, engine::bind<&HitForceManager::OnStrengthChange>(this));
  if (_draining) CreateReduceTimer();
}

void HitForceManager::deactivated() {
  // The timer outlives the scene; left running it would drain the force of the next attempt.
  if (_draining) {
    ++_timerStamp;
    Quellan::GameTimer::CancleTimer(kReduceTimer);
  }
}

void HitForceManager::firstFrame() {
  CreateReduceTimer();
  _force->Value(0);
}

void HitForceManager::CreateReduceTimer() {
  _draining = true;
  const uint32_t stamp = ++_timerStamp;
  Quellan::GameTimer::CreateTimer(kReduceTimer, kReduceTimerLength,
                                  Quellan::WhileAlive(this,
                                                      [stamp](HitForceManager& self) {
                                                        if (self._draining && self._timerStamp == stamp) self.CreateReduceTimer();
                                                      }),
                                  Quellan::WhileAlive(this, [stamp](HitForceManager& self, const Quellan::TickInfo& info) {
                                    if (self._draining && self._timerStamp == stamp) self.ReduceTick(info);
                                  }));
}

// Two writes, as the force's listeners have always heard them: the drain, then the clamp.
void HitForceManager::ReduceTick(const Quellan::TickInfo& info) {
  _force->Value(_force->Value() - kReducePerSecond * info.DeltaTime);
  _force->Value(clampForce(_force->Value(), _maxForce->Value()));
}

// Unclamped on purpose: the next drain tick clamps it, and a hit after the freeze may push the
// finisher past the maximum.
void HitForceManager::OnHit(Enemy* /*enemy*/) { _force->Value(_force->Value() + _forceAdd->Value()); }

// A write that keeps the strength (a change of 0) still clamps the force.
void HitForceManager::OnStrengthChange(float change) {
  if (change > 0) return;
  _force->Value(clampForce(_force->Value() + change, _maxForce->Value()));
}

void HitForceManager::StopTimer() {
  _draining = false;
  ++_timerStamp;
  Quellan::GameTimer::CancleTimer(kReduceTimer);
}

// --- GloveFireManager -------------------------------------------------------------------------

void GloveFireManager::activated() { listen(_force->OnChange, engine::bind<&GloveFireManager::SetParticleIntensity>(this)); }

void GloveFireManager::firstFrame() { SetParticleIntensity(0); }

// The change is not used: the fire shows the force as it is now.
void GloveFireManager::SetParticleIntensity(float /*change*/) {
  engine::ParticleEmitter* particles = _particles.get();
  if (!particles) return;
  engine::SceneObject& fire = particles->object();
  const float f = _force->Value();
  if (f < _treshold) {
    fire.setActive(false);
    return;
  }
  fire.setActive(true);
  // With no room between the threshold and the maximum, any force that lights the fire is full.
  const float span = _maxForce->Value() - _treshold;
  const float t = span > 0 ? std::clamp((f - _treshold) / span, 0.0f, 1.0f) : 1.0f;
  const float scale = _minScale + (_maxScale - _minScale) * t;
  fire.transform().setLocalScale(engine::Vec3(scale));
  particles->setEmissionRate(_minEmission + (_maxEmission - _minEmission) * t);
}

}  // namespace game
