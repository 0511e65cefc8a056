#pragma once
// The Bullet world behind the physics world: which pairs the broadphase lets meet, when bodies may
// sleep, and the pools it starts with. Included only by the physics world itself.
#include <algorithm>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/bullet_math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"

namespace engine {

// Broadphase filter: the layer matrix (as group and mask bits) and which kinds of things touch.

struct PhysicsWorld::Filter : btOverlapFilterCallback {
  enum class Mobility { Static, Kinematic, Dynamic };

  static Mobility mobilityOf(const physics_detail::Proxy& p) {
    switch (p.kind) {
      case physics_detail::ProxyKind::Static: return Mobility::Static;
      case physics_detail::ProxyKind::Mover: return Mobility::Kinematic;
      case physics_detail::ProxyKind::Body:
      case physics_detail::ProxyKind::BodyTrigger: return p.body->worldKinematic() ? Mobility::Kinematic : Mobility::Dynamic;
    }
    return Mobility::Static;
  }

  static const SceneObject& objectOf(const physics_detail::Proxy& p) { return p.collider ? p.collider->object() : p.body->object(); }

  static bool allowed(const physics_detail::Proxy& a, const physics_detail::Proxy& b) {
    // A body's own colliders never meet each other: they are one compound, or follow it.
    if (a.body && a.body == b.body) return false;
    // A mover ignores whatever hangs below its own object (weapons, hit boxes).
    if (a.kind == physics_detail::ProxyKind::Mover && objectOf(b).transform().isChildOf(objectOf(a).transform())) return false;
    if (b.kind == physics_detail::ProxyKind::Mover && objectOf(a).transform().isChildOf(objectOf(b).transform())) return false;
    const Mobility ma = mobilityOf(a), mb = mobilityOf(b);
    if (ma == Mobility::Dynamic || mb == Mobility::Dynamic) return true;
    if (ma == Mobility::Static && mb == Mobility::Static) return false;
    return a.trigger || b.trigger;
  }

  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    const physics_detail::Proxy* a = physics_detail::proxyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const physics_detail::Proxy* b = physics_detail::proxyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return true;
    return allowed(*a, *b);
  }
};

// Bullet restarts a body's count towards sleep at any step in which it moves faster than its
// sleeping thresholds. A ragdoll lying on the ground then never sleeps: every half second or so a
// contact point coming back or a joint settling nudges a part for a step, and the whole ragdoll
// (one island) stays awake with it, costing the solver for the rest of the level. Here a dynamic
// body's speeds are smoothed over a tenth of a second before they are held against the
// thresholds, so such a nudge does not count, while a slow slide or roll, which lasts, still
// keeps the body awake. The rest is Bullet's own pass.
struct PhysicsWorld::Dynamics : btDiscreteDynamicsWorld {
  static constexpr btScalar kRestSmoothing = 0.1f;  // seconds

  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  void updateActivationState(btScalar timeStep) override {
    const btScalar blend = std::min<btScalar>(1, timeStep / kRestSmoothing);
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (!body) continue;
      const int state = body->getActivationState();
      if (state != ISLAND_SLEEPING && state != DISABLE_DEACTIVATION) {
        btScalar speed = body->getLinearVelocity().length();
        btScalar spin = body->getAngularVelocity().length();
        const physics_detail::Proxy* p = physics_detail::proxyOf(body);
        if (p && p->body && !body->isStaticOrKinematicObject()) {
          RigidBody& b = *p->body;
          speed = b.restSpeed_ += (speed - b.restSpeed_) * blend;
          spin = b.restSpin_ += (spin - b.restSpin_) * blend;
        }
        if (speed < body->getLinearSleepingThreshold() && spin < body->getAngularSleepingThreshold()) {
          body->setDeactivationTime(body->getDeactivationTime() + timeStep);
        } else {
          body->setDeactivationTime(0);
          body->setActivationState(0);
        }
      }
      if (body->wantsSleeping()) {
        if (body->isStaticOrKinematicObject()) {
          body->setActivationState(ISLAND_SLEEPING);
        } else {
          if (body->getActivationState() == ACTIVE_TAG) body->setActivationState(WANTS_DEACTIVATION);
          if (body->getActivationState() == ISLAND_SLEEPING) {
            body->setAngularVelocity(btVector3(0, 0, 0));
            body->setLinearVelocity(btVector3(0, 0, 0));
          }
        }
      } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
        body->setActivationState(ACTIVE_TAG);
      }
    }
  }
};

// Bullet's default pools hold 4096 contact manifolds and as many collision algorithms, about 4 MB
// written through when the world is made, at every start. A level keeps a few hundred pairs at
// most; past its pool Bullet allocates from the heap, so a smaller pool only moves the rare excess.
inline btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}

struct PhysicsWorld::Bullet {
  btDefaultCollisionConfiguration config{poolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  Dynamics world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;
};

}  // namespace engine
