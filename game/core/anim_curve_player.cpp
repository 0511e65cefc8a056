#include "game/core/anim_curve_player.h"

#include <algorithm>
#include <string>

#include "engine/data/registry.h"
#include "engine/platform/log.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"

namespace Quellan {

namespace {

engine::Vec3 sample(const AnimationCurve3DSO& curves, float t) {
  // One evaluation per axis, X first: the order the curves are authored and read in everywhere.
  const float x = curves.X.evaluate(t);
  const float y = curves.Y.evaluate(t);
  const float z = curves.Z.evaluate(t);
  return {x, y, z};
}

}  // namespace

void AnimCurvePlayer::created() {
  // A switched-on channel without curves is a scene mistake: say so once, then play the other
  // channels instead of crashing on the first step.
  std::string missing;
  auto check = [&](bool on, const AnimationCurve3DSO* curves, const char* name) {
    if (!on || curves) return;
    if (!missing.empty()) missing += ", ";
    missing += name;
  };
  check(_doPositionAnim, _positionAnim, "_positionAnim");
  check(_doRotationAnim, _rotationAnim, "_rotationAnim");
  check(_doScaleAnim, _scaleAnim, "_scaleAnim");
  if (!missing.empty())
    engine::log::error("\"" + object().path() + "\": AnimCurvePlayer is missing " + missing + "; that channel does not play");
}

void AnimCurvePlayer::Play() {
  if (_play) LoadTransformCache();
  CacheTransform();
  const float now = world().clock().gameTime();
  _passedTime = 0;
  _startTime = now;
  _step = 0;
  _now = now;
  _play = true;
  // Replayed from the end callback of a playback that ends at once, an immediate step would end
  // again and call straight back in here, for ever. The next physics step takes it instead.
  if (_ending && EndReached(now)) return;
  PlaybackStep();
}

void AnimCurvePlayer::PlaybackStep() {
  if (!_play) return;
  const float now = world().clock().gameTime();
  _now = now;

  if (EndReached(now)) {
    _play = false;
    // The curves are not sampled at the end: a kept pose is the last sampled one.
    if (!_keepEndTransform) LoadTransformCache();
    // The callback may replay, switch off or destroy this very player.
    struct EndingScope {
      engine::Ref<AnimCurvePlayer> self;
      bool previous;
      ~EndingScope() {
        if (AnimCurvePlayer* p = self.get()) p->_ending = previous;
      }
    } scope{this, _ending};
    _ending = true;
    OnAnimationEnd.Invoke();
    return;
  }

  _passedTime = now - _startTime;
  _step = std::clamp(_passedTime / _animDuration, 0.0f, 1.0f);

  engine::Transform& t = transform();
  if (_doPositionAnim && _positionAnim) {
    const engine::Vec3 base = _additivePosition ? _pos : engine::Vec3(0.0f);
    t.setPosition(base + sample(*_positionAnim, _step));
  }
  if (_doRotationAnim && _rotationAnim) {
    const engine::Vec3 base = _additiveRotation ? _rot : engine::Vec3(0.0f);
    t.setEulerAngles(base + sample(*_rotationAnim, _step));
  }
  if (_doScaleAnim && _scaleAnim) {
    const engine::Vec3 base = _additiveScale ? _scale : engine::Vec3(0.0f);
    t.setLocalScale(base + sample(*_scaleAnim, _step));
  }
}

void AnimCurvePlayer::CacheTransform() {
  const engine::Transform& t = transform();
  _pos = t.position();
  _rot = t.eulerAngles();
  _scale = t.localScale();
}

void AnimCurvePlayer::LoadTransformCache() {
  engine::Transform& t = transform();
  t.setPosition(_pos);
  t.setEulerAngles(_rot);
  t.setLocalScale(_scale);
}

void registerAnimCurvePlayer(engine::TypeRegistry& r) {
  r.component<AnimCurvePlayer>("AnimCurvePlayer")
      .field("_animDuration", &AnimCurvePlayer::_animDuration)
      .field("_keepEndTransform", &AnimCurvePlayer::_keepEndTransform)
      .field("_doPositionAnim", &AnimCurvePlayer::_doPositionAnim)
      .field("_positionAnim", &AnimCurvePlayer::_positionAnim)
      .field("_additivePosition", &AnimCurvePlayer::_additivePosition)
      .field("_doRotationAnim", &AnimCurvePlayer::_doRotationAnim)
      .field("_rotationAnim", &AnimCurvePlayer::_rotationAnim)
      .field("_additiveRotation", &AnimCurvePlayer::_additiveRotation)
      .field("_doScaleAnim", &AnimCurvePlayer::_doScaleAnim)
      .field("_scaleAnim", &AnimCurvePlayer::_scaleAnim)
      .field("_additiveScale", &AnimCurvePlayer::_additiveScale)
      .field("OnAnimationEnd", &AnimCurvePlayer::OnAnimationEnd)
      .op("Play", &AnimCurvePlayer::Play)
      .op("PlayReverse", &AnimCurvePlayer::PlayReverse);
}

}  // namespace Quellan
