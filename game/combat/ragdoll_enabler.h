#pragma once
// Keeps an enemy's ragdoll out of the simulation until the knock-out: before the first frame every
// body below this object is taken out of the simulation (the animation moves it, and it costs the
// physics world nothing), made kinematic and its collider switched off, and Enable() hands them all
// back to physics, each starting at rest where the animation left it. The object itself is left as
// configured, so the enemy's own body and collider keep working while the ragdoll sleeps.
//
// A released ragdoll nobody will see again still costs the solver until Bullet puts it to sleep,
// seconds after it has landed. So a few times a second the enabler looks at it, and takes all its
// bodies out of the simulation at once, frozen in their poses, once it has come to rest or has left
// the main camera's view behind or beside it (never above: a body thrown over the top comes back
// down into view). A ragdoll frozen in flight that the camera sees again (the finisher's camera
// looks another way) goes back in with the velocities it was frozen with, and flies on.
#include <vector>

#include "engine/platform/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/time/routine.h"

namespace engine {
class RigidBody;
class Transform;
class TypeRegistry;
}  // namespace engine

namespace game {

class RagdollEnabler : public engine::Component {
 public:
  void activated() override;
  void firstFrame() override;

  void Enable();

  // The two walks, applied to everything below `tr` (not to `tr` itself), children in order,
  // depth first.
  void DisableChildRbs(engine::Transform* tr);
  void EnableChildRbs(engine::Transform* tr);

  // The check the watch makes a few times a second.
  void CheckFreeze();
  bool IsFrozen() const { return _frozen; }

 private:
  friend void registerEnemyTypes(engine::TypeRegistry&);

  struct Held {
    engine::Ref<engine::RigidBody> body;
    engine::Vec3 velocity{0.0f};
    engine::Vec3 spin{0.0f};
  };

  void StartWatch();
  bool InView() const;
  void Freeze(bool atRest);
  void Thaw();

  // Configured.
  bool _freezeUnseen = true;
  float _checkInterval = 0.25f;  // game seconds between looks
  // How far past the edge of the view every body must be, in world units, before the ragdoll
  // counts as unseen: a body's origin is at a bone, and its limb and skin reach past it.
  float _viewMargin = 1.5f;

  std::vector<Held> _bodies;  // the bodies Enable() released
  bool _released = false;
  bool _frozen = false;
  bool _frozenAtRest = false;
  engine::RoutineHandle _watch;
};

}  // namespace game
