#pragma once
// An enemy's body shows its fight strength, shaped as every character's body is
// (game/character/body_shape.h).
#include "engine/anim/skinned_mesh.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/transform.h"
#include "game/core/tween.h"
#include "game/core/variables.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class Enemy;

// Shapes one enemy from its fight strength each time that strength is set; the fight and the
// knock-out leave the body as it is.
class EnemyMuscleManager : public engine::Component {
 public:
  void SetBody();

  void activated() override;

 private:
  friend void registerEnemyTypes(engine::TypeRegistry&);

  void SetMuscle();
  void SetScale();

  engine::Ref<engine::SkinnedMeshRenderer> _mesh;
  engine::Ref<engine::Transform> _scaled;
  Quellan::FloatSO* _maxMuscle = nullptr;
  Quellan::FloatSO* _minScale = nullptr;
  Quellan::FloatSO* _maxScale = nullptr;
  engine::Ref<Enemy> _enemy;
  Quellan::Glide _tween;  // the shape glide
  Quellan::Glide _scaleTween;
};

}  // namespace game
