#pragma once
// What every character's animation shares, the player's and each enemy's: a punch by trigger and
// a punch by random state, each with the feel of a hit (a camera shake and the "hit" sound).
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/vcam/impulse.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class CharacterAnimationControls : public engine::Component {
 public:
  void created() override;

  // Switches the state machine off, so it stops driving the skeleton (a ragdoll takes over).
  void Disable();
  void Punch();
  // An enemy that wins a fight punches back with one of its punch states.
  void PunchRand();

 protected:
  void HitFeel();

  engine::Ref<engine::Animator> _animator;
  std::string _punchAnimTrigger;
  std::vector<std::string> _punchAnims;
  engine::Ref<engine::ImpulseSource> _impulse;

 private:
  friend void registerCharacterAnimation(engine::TypeRegistry&);
  bool _reportedNoImpulse = false;
};

// Registers CharacterAnimationControls; the player's animation controller names it as its base, so
// it comes first (registerPlayerAnimation calls it).
void registerCharacterAnimation(engine::TypeRegistry& registry);

}  // namespace game
