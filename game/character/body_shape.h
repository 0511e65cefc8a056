#pragma once
// Bodies show strength. Each character's skinned mesh has two blend shapes: 0 the strong body,
// 1 the weak one. 50 is the neutral body; above it the strong shape grows, below it the weak one,
// each full at the far end of the scale. The whole body is also scaled uniformly between a
// minimum and a maximum in proportion to the strength. Every change glides over half a second.
//
// Only one shape glide and one scale glide run per body: a new strength stops the glide under way
// and glides on from where it stopped, so a burst of writes can never leave both shapes up, and
// the scale always heads for the latest strength. The player's body (game/player/body.h) and each
// enemy's (game/combat/enemy_muscle.h) are shaped through these.
#include "engine/anim/skinned_mesh.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/transform.h"
#include "game/core/tween.h"

namespace game::body {

// Checked in this order, so a top below 0 (a content mistake) still gives a number instead of
// undefined behaviour.
float clampTo(float v, float low, float high);

// Where between the smallest and the biggest body a strength sits. A top of 0 or less has no
// proportion to speak of; dividing by it would put NaN into the transform, so the body is then
// either fully grown or not at all.
float scaleFraction(float strength, float top);

// Flattens the shape that does not apply at once and glides the other one from its weight now to
// what `shown` (a strength already clamped to the body's range) calls for, in place of the glide
// under way. The strong shape also jumps to its target for the rest of this frame; the glide's
// steps take over from its next pass.
void glideShapes(engine::Component& owner, Quellan::Glide& glide, const engine::Ref<engine::SkinnedMeshRenderer>& meshRef, float shown);

// From the scale shown now, in place of the glide under way.
void glideScale(engine::Component& owner, Quellan::Glide& glide, const engine::Ref<engine::Transform>& scaledRef, float fraction,
                float minScale, float maxScale);

}  // namespace game::body
