#pragma once
// The two boxing gloves: every glove picked up makes both bigger, every punch makes them smaller.
// Gloves worn below their minimum end the level: lost on the track, won in the boss fight (the
// boss could not be finished, but the fight was).
#include "engine/physics/contact.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {
class Transform;
class TypeRegistry;
}  // namespace engine

namespace game::legacy {

class GlovesStacking : public engine::Component {
 public:
  static engine::Ref<GlovesStacking> glovesStackingInstance;

  float miniGlovesSize = 0;
  float maxGlovesSize = 0;
  float sizeUpPerCollectible = 0;
  engine::Ref<engine::Transform> rightGlove;
  engine::Ref<engine::Transform> leftGlove;
  engine::Ref<engine::Transform> fxUIRoot;

  void created() override;
  void moverHit(const engine::MoverHit& hit) override;

  void GetGloveSizeDown();
  // The size the limits are checked against.
  float GloveSize() const;

 private:
  void CollectGlove(engine::SceneObject& glove);
  void AddToScale(float amount);
  void Clamp();
};

void registerGlovesStacking(engine::TypeRegistry& registry);

}  // namespace game::legacy
