#pragma once
// Keeps an enemy's ragdoll out of the simulation until the knock-out: before the first frame every
// body below this object is taken out of the simulation (the animation moves it, and it costs the
// physics world nothing), made kinematic and its collider switched off, and Enable() hands them all
// back to physics, each starting at rest where the animation left it. The object itself is left as
// configured, so the enemy's own body and collider keep working while the ragdoll sleeps.
#include "engine/scene/component.h"

namespace engine {
class Transform;
}

namespace game {

class RagdollEnabler : public engine::Component {
 public:
  void firstFrame() override;

  void Enable();

  // The two walks, applied to everything below `tr` (not to `tr` itself), children in order,
  // depth first.
  void DisableChildRbs(engine::Transform* tr);
  void EnableChildRbs(engine::Transform* tr);
};

}  // namespace game
