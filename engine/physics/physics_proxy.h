#pragma once
// What a Bullet collision object stands for. Every collision object the physics world puts into
// Bullet carries one of these as its user pointer, so a manifold, a ray hit or a broadphase pair
// leads straight back to our components. Internal to the physics service.
#include <cstdint>

namespace engine {

class Collider;
class RigidBody;

namespace physics_detail {

enum class ProxyKind : uint8_t {
  Static,       // a collider with no body: never moved by physics, teleported when its transform moves
  Body,         // a rigid body: a compound of its solid colliders
  BodyTrigger,  // a trigger collider of a body, a collision object of its own that follows the body
  Mover,        // a character mover's capsule
};

struct Proxy {
  ProxyKind kind = ProxyKind::Static;
  bool trigger = false;
  Collider* collider = nullptr;  // Static, BodyTrigger, Mover
  RigidBody* body = nullptr;     // Body, BodyTrigger
};

}  // namespace physics_detail
}  // namespace engine
