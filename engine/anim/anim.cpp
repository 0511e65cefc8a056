/*
 * Fills the caller's registry by running each animation type's own registration in turn.
 */
#include "engine/anim/anim.h"

namespace engine {

void registerAnimTypes(TypeRegistry& r) {
  registerAnimatorController(r);
  registerAnimator(r);
  registerSkinnedMeshRenderer(r);
}

}  // namespace engine
