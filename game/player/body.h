#pragma once
// Bodies show strength. Each character's skinned mesh has two blend shapes: 0 the strong body,
// 1 the weak one. 50 is the neutral body; above it the strong shape grows, below it the weak one,
// each full at the far end of the scale. The whole body is also scaled uniformly between a
// minimum and a maximum in proportion to the strength. Every change glides over half a second.
//
// Only one shape glide and one scale glide run per body: a new strength stops the glide under way
// and glides on from where it stopped, so a burst of writes can never leave both shapes up, and
// the scale always heads for the latest strength.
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

class Enemy;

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

// Shapes one enemy from its fight strength each time that strength is set; the fight and the
// knock-out leave the body as it is.
class EnemyMuscleManager : public engine::Component {
 public:
  void SetBody();

  void activated() override;

 private:
  friend void registerBodyTypes(engine::TypeRegistry&);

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
