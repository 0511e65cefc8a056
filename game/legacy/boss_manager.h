#pragma once
// The boss fight at the end of the track: a short celebration, a walk to the fighting spot, then
// a tapping fight. Each tap (no faster than the cooldown) throws a left or right punch in turn that
// shrinks the boss figure, pays a coin and wears the gloves down; the boss falls once its figure
// is down to scale 1.
#include "engine/anim/animator.h"
#include "engine/render/particles.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/time/routine.h"

namespace engine {
class Transform;
class TypeRegistry;
}  // namespace engine

namespace game::legacy {

class Bot;

class BossManager : public engine::Component {
 public:
  static engine::Ref<BossManager> bossManagerInstance;

  float timeToGoToBoss = 1.5f;
  float bossScaleDownByHit = 0.2f;
  float cdBetweenHits = 0.3f;
  engine::Ref<engine::Transform> playerTransform;
  engine::Ref<engine::Transform> newPosChara;
  engine::Ref<engine::Transform> bossVisual;
  engine::Ref<engine::Animator> playerAnimator;
  engine::Ref<engine::Animator> bossAnimator;
  engine::Ref<Bot> boss;
  engine::Ref<engine::ParticleEmitter> confettisFX;
  bool fighting = false;
  bool left = false;
  float currentHitCd = 0;

  void created() override;
  void everyFrame() override;

  // Starts the arrival; the runner's "End" collider and wired calls all lead here, and only the
  // first of them counts.
  void GoToBoss();
  engine::Routine GoToBossRoutine();
  void StartBossFight();
  void HitBoss();
  void BossFinished();

  bool WalkStarted() const { return walkStarted; }
  bool BossDown() const { return bossDown; }

 private:
  bool walkStarted = false;
  bool bossDown = false;  // the final hit has landed
};

void registerBossManager(engine::TypeRegistry& registry);

}  // namespace game::legacy
