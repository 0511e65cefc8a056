/*
 * Turns a strength into glides of two blend shapes and of a uniform scale. Nothing is kept here
 * between calls: the caller owns the glide and passes references to the owner and the target. Each
 * glide step looks both up again and does nothing once either is gone.
 */
#include "game/character/body_shape.h"

namespace game::body {

namespace {

constexpr int kStrongShape = 0;
constexpr int kWeakShape = 1;
constexpr float kNeutral = 50;
constexpr float kGlideSeconds = 0.5f;

}  // namespace

float clampTo(float v, float low, float high) { return v < low ? low : (v > high ? high : v); }

float scaleFraction(float strength, float top) {
  // The negated test also catches a NaN top, which then gives 0.
  if (!(top > 0)) return strength >= top ? 1.0f : 0.0f;
  return clampTo(strength / top, 0, 1);
}

void glideShapes(engine::Component& owner, Quellan::Glide& glide, const engine::Ref<engine::SkinnedMeshRenderer>& meshRef, float shown) {
  engine::SkinnedMeshRenderer* mesh = meshRef.get();
  if (!mesh) return;
  const bool weak = shown < kNeutral;
  const int shape = weak ? kWeakShape : kStrongShape;
  // Distance from neutral, doubled: 80 calls for 60 on the strong shape, 20 for 60 on the weak
  // one, and 50 for 0 on the strong one.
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
  // The start weight was read before this jump, so the glide still begins at the old weight.
  if (!weak) mesh->setBlendShapeWeight(shape, target);
}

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

}  // namespace game::body
