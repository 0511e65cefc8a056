#pragma once
// The pairs that touch after a step and the events found by comparing them with the last step's.
// Internal to the physics service.
#include <cstdint>
#include <vector>

#include "engine/physics/contact.h"
#include "engine/physics/physics_world.h"

class btPersistentManifold;

namespace engine {

// Two colliders that touch (or overlap, for a trigger pair), keyed by their handles with a < b so
// the key stays the same however Bullet orders the manifold, and never names a later component
// that reuses an address.
struct PhysicsWorld::Pair {
  uint64_t a = 0, b = 0;
  bool trigger = false;
  Ref<Collider> colliderA, colliderB;
  // This step only: where the contact points are, and whether the manifold's first body is b.
  const btPersistentManifold* manifold = nullptr;
  bool swapped = false;

  friend bool operator<(const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }
  bool sameKey(const Pair& o) const { return a == o.a && b == o.b; }
};

struct PhysicsWorld::Event {
  enum Kind : uint8_t { TriggerEnter, TriggerLeave, ContactBegin, ContactEnd };
  Kind kind = TriggerEnter;
  Ref<Collider> a, b;
  std::vector<ContactPoint> points;  // normals toward a
  Vec3 velocityA{0.0f}, velocityB{0.0f};
};

}  // namespace engine
