#pragma once
// Automatic punching: three rays look ahead of the character for bots; anything in reach puts it
// in its boxing pose, and a bot in reach is knocked out at once and wears the gloves down.
#include <vector>

#include "engine/anim/animator.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {
class RigidBody;
class TypeRegistry;
}  // namespace engine

namespace game::legacy {

class PlayerController;

class BoxingController : public engine::Component {
 public:
  float hitRange = 0;
  float heightRay = 0;
  float sidesRayDistance = 0;
  uint32_t hitableLayer = 128;  // layer 7, the bots
  engine::Ref<PlayerController> playerController;
  float timeToStopBoxing = 0;

  void firstFrame() override;
  void everyFrame() override;
};

// A bot on the track (and the boss): an animated figure whose ragdoll bodies stay kinematic until
// it is knocked out, then are thrown by an explosion.
class Bot : public engine::Component {
 public:
  float impactForce = 10;
  engine::Ref<engine::Animator> botAnimator;
  std::vector<engine::Ref<engine::RigidBody>> ragdollRbs;
  bool dead = false;

  void firstFrame() override;
  void BoxedByPlayer();
};

// Trails the character: the rig itself eases onto the character's position every physics step;
// the view offset is the camera's place under the rig.
class CameraBehaviour : public engine::Component {
 public:
  float speedCam = 5;
  engine::Ref<engine::Transform> characterTransform;
  engine::Vec3 newPos{0.0f};

  void physicsStep() override;
};

void registerBoxing(engine::TypeRegistry& registry);

}  // namespace game::legacy
