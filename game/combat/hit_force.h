#pragma once
// The punch force the finisher spends. Every landed hit adds to it, it drains at 3 a second of
// real time and every loss of strength takes the same off it; once the track ends or the run fails
// or ends, it freezes. GloveFireManager shows it as fire on a glove.
#include <cstdint>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "game/core/channels.h"
#include "game/core/variables.h"

namespace engine {
class ParticleEmitter;
class TypeRegistry;
}  // namespace engine

namespace Quellan {
struct TickInfo;
}

namespace game {

class HitForceManager : public engine::Component {
 public:
  void activated() override;
  void deactivated() override;
  void firstFrame() override;

 private:
  friend void registerCombatTypes(engine::TypeRegistry&);

  void CreateReduceTimer();
  void ReduceTick(const Quellan::TickInfo& info);
  void OnHit(Enemy* enemy);
  void OnStrengthChange(float change);
  void StopTimer();

  Quellan::FloatSO* _strength = nullptr;
  Quellan::FloatSO* _force = nullptr;
  Quellan::FloatSO* _maxForce = nullptr;
  Quellan::FloatSO* _forceAdd = nullptr;
  EnemyChannelSO* _hit = nullptr;
  TriggerChannelSO* _secondPhase = nullptr;
  TriggerChannelSO* _fail = nullptr;
  TriggerChannelSO* _end = nullptr;

  // The drain runs from the first frame until a stop. A switch-off pauses it (the timer is a
  // process-wide service and would otherwise drain the force of whatever comes next), and the
  // next activation resumes it.
  bool _draining = false;
  // Stamps the timer's callbacks: one from a timer this component has since cancelled, still
  // ticked in the pass that cancelled it, finds a newer stamp and does nothing.
  uint32_t _timerStamp = 0;
};

class GloveFireManager : public engine::Component {
 public:
  void activated() override;
  void firstFrame() override;

 private:
  friend void registerCombatTypes(engine::TypeRegistry&);

  void SetParticleIntensity(float change);

  engine::Ref<engine::ParticleEmitter> _particles;
  Quellan::FloatSO* _force = nullptr;
  Quellan::FloatSO* _maxForce = nullptr;
  float _treshold = 0;
  float _minScale = 0;
  float _maxScale = 0;
  float _minEmission = 0;
  float _maxEmission = 0;
};

}  // namespace game
