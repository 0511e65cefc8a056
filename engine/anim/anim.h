#pragma once
// The animation service: curves, skeletons, clips with events, the state machine (Animator and
// its controller asset), skinned meshes with blend shapes, and models read from glTF.
//
//   AnimationSystem::of(world)  the world's animation stage; Animators join it by themselves
//   clips::get("anims/wave.json"), clips::get("models/hero.gltf#Run")
//   models::get("models/hero.gltf")->instantiate(scene)
#include "engine/anim/animator.h"
#include "engine/anim/clip.h"
#include "engine/anim/clip_json.h"
#include "engine/anim/controller.h"
#include "engine/anim/curve.h"
#include "engine/anim/model.h"
#include "engine/anim/skeleton.h"
#include "engine/anim/skinned_mesh.h"

namespace engine {

class TypeRegistry;

// Animator (fields controller, speed; operations SetTrigger, ResetTrigger, Play),
// SkinnedMeshRenderer (fields mesh, rootBone) and the AnimatorController asset.
void registerAnimTypes(TypeRegistry& r);

}  // namespace engine
