#pragma once
// Moves, turns and scales its own object along authored curves for a set time of game time, for
// the small props that do not deserve a skeleton (a plate that pops, a door that swings). Each of
// the three channels reads one curve per axis, authored over 0..1, and either sets its value
// outright or adds the curves to the pose the object had when playback began.
//
// Playback advances in the physics step. The pose is cached at every Play(), after the previous
// playback's start pose was restored, so replaying an additive animation never piles up.
#include "engine/data/wired_event.h"
#include "engine/platform/math.h"
#include "engine/scene/component.h"
#include "game/core/variables.h"

namespace engine {
class TypeRegistry;
}

namespace Quellan {

class AnimCurvePlayer : public engine::Component {
 public:
  // Starts playback, or starts it over from the previous start pose while one runs. The first
  // step is taken at once, inside the call.
  void Play();
  // Reverse playback has no agreed meaning yet; the operation exists so scenes can already wire it.
  void PlayReverse() {}
  bool AnimationState() const { return _play; }

  void created() override;
  void physicsStep() override { PlaybackStep(); }

  engine::WiredEvent<> OnAnimationEnd;

 private:
  void CacheTransform();
  void LoadTransformCache();
  void PlaybackStep();
  bool EndReached(float now) const { return now >= _startTime + _animDuration; }

  bool _play = false;
  float _animDuration = 0;
  bool _keepEndTransform = false;

  bool _doPositionAnim = false;
  AnimationCurve3DSO* _positionAnim = nullptr;
  bool _additivePosition = false;

  // Euler angles in degrees.
  bool _doRotationAnim = false;
  AnimationCurve3DSO* _rotationAnim = nullptr;
  bool _additiveRotation = false;

  bool _doScaleAnim = false;
  AnimationCurve3DSO* _scaleAnim = nullptr;
  bool _additiveScale = false;

  engine::Vec3 _pos{0.0f};    // world position at the start
  engine::Vec3 _rot{0.0f};    // world rotation at the start, Euler degrees
  engine::Vec3 _scale{0.0f};  // local scale at the start
  float _startTime = 0;
  float _now = 0;
  float _passedTime = 0;
  float _step = 0;

  // True while OnAnimationEnd runs, so a Play() from there can tell it would end again at once.
  bool _ending = false;

  friend void registerAnimCurvePlayer(engine::TypeRegistry&);
};

void registerAnimCurvePlayer(engine::TypeRegistry& registry);

}  // namespace Quellan
