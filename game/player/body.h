#pragma once
// The player's body shows the player's strength, shaped as every character's body is
// (game/character/body_shape.h).
#include "engine/anim/skinned_mesh.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/transform.h"
#include "game/core/channels.h"
#include "game/core/tween.h"
#include "game/core/variables.h"

namespace engine {
class TypeRegistry;
}

namespace game {

// Shapes the player's character from the player's strength, on every write and when the run
// starts.
class PlayerBodyManager : public engine::Component {
 public:
  // The strength's change handler; the change itself does not matter, only where it left the
  // strength.
  void SetBody(float _);
  // The run-start handler.
  void SetBody();

  void activated() override;

 private:
  friend void registerBodyTypes(engine::TypeRegistry&);

  void SetMuscle();
  void SetScale();
  bool Configured() const;

  engine::Ref<engine::SkinnedMeshRenderer> _mesh;
  engine::Ref<engine::Transform> _scaled;
  Quellan::FloatSO* _strength = nullptr;
  Quellan::FloatSO* _maxMuscle = nullptr;  // the strength at which the body is fully grown
  Quellan::FloatSO* _minScale = nullptr;   // at strength 0
  Quellan::FloatSO* _maxScale = nullptr;   // at _maxMuscle
  TriggerChannelSO* _start = nullptr;
  Quellan::Glide _tween;  // the shape glide
  Quellan::Glide _scaleTween;
};

}  // namespace game
