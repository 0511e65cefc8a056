#pragma once
// What the physics world tells components: contacts between colliders, ray hits and the character
// mover's bumps. Plain structs; the pointers in them are valid during the call that hands them out
// (keep a Ref to hold on to a collider or object beyond it).
#include <vector>

#include "engine/platform/math.h"

namespace engine {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
  Vec3 point{0.0f};
  // Points away from the other collider, toward the one receiving the call: the way this side is
  // pushed.
  Vec3 normal{0.0f};
  // Distance between the surfaces along the normal; negative while they overlap.
  float separation = 0;
};

struct Contact {
  // The other side's rigid-body object, or its collider's object when it has no body.
  SceneObject* other = nullptr;
  Collider* otherCollider = nullptr;
  Collider* thisCollider = nullptr;
  // The touching points when the contact begins; empty when it ends.
  std::vector<ContactPoint> points;
  // The other side's velocity minus this side's, both as they were before the step that made or
  // broke the contact (so an impact reads as its approach speed, not the speed after the bounce).
  Vec3 relativeVelocity{0.0f};
};

struct RaycastHit {
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0;
  Collider* collider = nullptr;
  RigidBody* body = nullptr;  // the body the collider belongs to, if any
};

// One collider a character mover bumped into during a move.
struct MoverHit {
  Collider* collider = nullptr;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};         // the surface's push, away from what was hit
  Vec3 moveDirection{0.0f};  // the direction of the sweep that hit it
  float moveLength = 0;      // how far the mover had travelled in this move when it hit
};

}  // namespace engine
