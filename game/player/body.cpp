#include "game/player/body.h"

#include "game/combat/enemy.h"
#include "game/core/tween.h"

namespace game {

namespace {

constexpr int kStrongShape = 0;
constexpr int kWeakShape = 1;
constexpr float kNeutral = 50;
constexpr float kGlideSeconds = 0.5f;

// Checked in this order, so a top below 0 (a content mistake) still gives a number instead of
// undefined behaviour.
float clampTo(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

// Where between the smallest and the biggest body a strength sits. A top of 0 or less has no
// proportion to speak of; dividing by it would put NaN into the transform, so the body is then
// either fully grown or not at all.
float scaleFraction(float strength, float top) {
  if (!(top > 0)) return strength >= top ? 1.0f : 0.0f;
  return clampTo(strength / top, 0, 1);
}

// Flattens the shape that does not apply at once and glides the other one from its weight now to
// what `shown` (a strength already clamped to the body's range) calls for, in place of the glide
// under way. The strong shape also jumps to its target for the rest of this frame; the glide's
// steps take over from its next pass.
void glideShapes(engine::Component& owner, Quellan::Glide& glide, const engine::Ref<engine::SkinnedMeshRenderer>& meshRef,
                 float shown) {
  engine::SkinnedMeshRenderer* mesh = meshRef.get();
  if (!mesh) return;
  const bool weak = shown < kNeutral;
  const int shape = weak ? kWeakShape : kStrongShape;
  const float target = weak ? (kNeutral - shown) * 2 : (shown - kNeutral) * 2;
  // Stopped before the weights are read: a glide stepping the shape about to be flattened must
  // not raise it again.
  glide.Stop();
  mesh->setBlendShapeWeight(weak ? kStrongShape : kWeakShape, 0);
  const float from = mesh->blendShapeWeight(shape);
  glide.To(from, target, kGlideSeconds, [owner = engine::Ref<engine::Component>(&owner), meshRef, shape](float weight) {
    if (!owner.get()) return;
    if (engine::SkinnedMeshRenderer* m = meshRef.get()) m->setBlendShapeWeight(shape, weight);
  });
  if (!weak) mesh->setBlendShapeWeight(shape, target);
}

// From the scale shown now, in place of the glide under way.
void glideScale(engine::Component& owner, Quellan::Glide& glide, const engine::Ref<engine::Transform>& scaledRef, float fraction,
                float minScale, float maxScale) {
  engine::Transform* scaled = scaledRef.get();
  if (!scaled) return;
  const float target = minScale + (maxScale - minScale) * fraction;
  glide.To(scaled->localScale().x, target, kGlideSeconds, [owner = engine::Ref<engine::Component>(&owner), scaledRef](float v) {
    if (!owner.get()) return;
    if (engine::Transform* s = scaledRef.get()) s->setLocalScale(engine::Vec3(v, v, v));
  });
}

constexpr void (PlayerBodyManager::*kSetBodyOnChange)(float) = &PlayerBodyManager::SetBody;
constexpr void (PlayerBodyManager::*kSetBodyOnStart)() = &PlayerBodyManager::SetBody;

}  // namespace

// --- the player ---------------------------------------------------------------------------------

void PlayerBodyManager::activated() {
  listen(_strength->OnChange, engine::Delegate<void(float)>::bind<kSetBodyOnChange>(this));
  listen(_start, engine::Delegate<void()>::bind<kSetBodyOnStart>(this));
}

void PlayerBodyManager::SetBody(float /*_*/) { SetBody(); }

void PlayerBodyManager::SetBody() {
  if (!Configured()) return;
  SetMuscle();
  SetScale();
}

bool PlayerBodyManager::Configured() const {
  return _mesh.get() && _scaled.get();
}

void PlayerBodyManager::SetMuscle() {
  glideShapes(*this, _tween, _mesh, clampTo(_strength->Value(), 0, _maxMuscle->Value()));
}

void PlayerBodyManager::SetScale() {
  glideScale(*this, _scaleTween, _scaled, scaleFraction(_strength->Value(), _maxMuscle->Value()), _minScale->Value(),
             _maxScale->Value());
}

// --- an enemy -----------------------------------------------------------------------------------

void EnemyMuscleManager::activated() { listen(_enemy, &Enemy::OnStrengthSet, engine::bind<&EnemyMuscleManager::SetBody>(this)); }

void EnemyMuscleManager::SetBody() {
  if (!_enemy.get()) return;
  SetMuscle();
  SetScale();
}

void EnemyMuscleManager::SetMuscle() {
  if (!_mesh.get()) return;
  const float s = _enemy->Strength();
  const float shown = s < 0 ? 0 : (s < _maxMuscle->Value() ? s : _maxMuscle->Value());
  // Like the player's: two settings within one glide must not leave the first glide writing the
  // shape that the second one flattened.
  glideShapes(*this, _tween, _mesh, shown);
}

void EnemyMuscleManager::SetScale() {
  glideScale(*this, _scaleTween, _scaled, scaleFraction(_enemy->Strength(), _maxMuscle->Value()), _minScale->Value(),
             _maxScale->Value());
}

}  // namespace game
