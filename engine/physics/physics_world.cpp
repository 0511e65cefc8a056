#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <nlohmann/json.hpp>

#include "engine/physics/bullet_math.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/pair_report.h"
#include "engine/physics/rigid_body.h"
#include "engine/platform/slot_list.h"
#include "engine/scene/scene_object.h"

namespace engine {

using namespace physics_detail;

namespace {

Proxy* proxyOf(const btCollisionObject* o) { return o ? static_cast<Proxy*>(o->getUserPointer()) : nullptr; }

int depthOf(const Transform& t) {
  int d = 0;
  for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Broadphase filter: the layer matrix (as group and mask bits) and which kinds of things touch.

struct PhysicsWorld::Filter : btOverlapFilterCallback {
  enum class Mobility { Static, Kinematic, Dynamic };

  static Mobility mobilityOf(const Proxy& p) {
    switch (p.kind) {
      case ProxyKind::Static:
        return Mobility::Static;
      case ProxyKind::Mover:
        return Mobility::Kinematic;
      case ProxyKind::Body:
      case ProxyKind::BodyTrigger:
        return p.body->worldKinematic_ ? Mobility::Kinematic : Mobility::Dynamic;
    }
    return Mobility::Static;
  }

  static const SceneObject& objectOf(const Proxy& p) { return p.collider ? p.collider->object() : p.body->object(); }

  static bool allowed(const Proxy& a, const Proxy& b) {
    // A body's own colliders never meet each other: they are one compound, or follow it.
    if (a.body && a.body == b.body) return false;
    // A mover ignores whatever hangs below its own object (weapons, hit boxes).
    if (a.kind == ProxyKind::Mover && objectOf(b).transform().isChildOf(objectOf(a).transform())) return false;
    if (b.kind == ProxyKind::Mover && objectOf(a).transform().isChildOf(objectOf(b).transform())) return false;
    const Mobility ma = mobilityOf(a), mb = mobilityOf(b);
    if (ma == Mobility::Dynamic || mb == Mobility::Dynamic) return true;
    if (ma == Mobility::Static && mb == Mobility::Static) return false;
    return a.trigger || b.trigger;
  }

  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) || !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    const Proxy* a = proxyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const Proxy* b = proxyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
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
        const Proxy* p = proxyOf(body);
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
namespace {
btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 512;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
  return info;
}
}  // namespace

struct PhysicsWorld::Bullet {
  btDefaultCollisionConfiguration config{poolSizes()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  Dynamics world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;
};

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : world_(world), bt_(std::make_unique<Bullet>()) {
  dynamics_ = &bt_->world;
  dynamics_->getPairCache()->setOverlapFilterCallback(&bt_->filter);
  // Static colliders only change bounds when we move them, and then we update them ourselves.
  dynamics_->setForceUpdateAllAabbs(false);
  dynamics_->setGravity(toBt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
  // Normally every component has left by now (scenes unload before services go). Whatever is
  // left is taken out of Bullet so nothing refers to the world being destroyed.
  for (Joint* j : joints_) {
    if (j->holding_) dynamics_->removeConstraint(j->constraint_.get());
    j->holding_ = false;
    j->constraint_.reset();
    j->builtOwn_ = j->builtConnected_ = nullptr;
    j->physics_ = nullptr;
    j->listIndex_ = -1;
  }
  for (Collider* c : standalone_) {
    dynamics_->removeCollisionObject(c->object_.get());
    c->placement_ = Collider::Placement::None;
    c->physics_ = nullptr;
    c->listIndex_ = -1;
  }
  // The triggers of bodies out of the simulation are in no list; their bodies know them.
  for (RigidBody* b : bodiesOut_)
    for (Collider* c : b->triggers_) {
      c->placement_ = Collider::Placement::None;
      c->physics_ = nullptr;
    }
  for (RigidBody* b : bodiesOut_) bodies_.push_back(b);
  for (RigidBody* b : bodies_) {
    if (b->inSimulation_) dynamics_->removeRigidBody(b->body_.get());
    for (Collider* c : b->colliders_) {
      c->placement_ = Collider::Placement::None;
      c->body_ = nullptr;
      c->physics_ = nullptr;
    }
    b->colliders_.clear();
    b->triggers_.clear();
    b->joints_.clear();
    b->inWorld_ = b->inSimulation_ = false;
    b->physics_ = nullptr;
    b->listIndex_ = -1;
  }
  for (auto& r : pendingBodies_)
    if (RigidBody* b = r.get()) b->physics_ = nullptr;
  for (auto& r : pendingColliders_)
    if (Collider* c = r.get()) c->physics_ = nullptr;
  for (auto& r : pendingJoints_)
    if (Joint* j = r.get()) j->physics_ = nullptr;
}

PhysicsWorld& PhysicsWorld::of(World& world) {
  if (auto* p = world.service<PhysicsWorld>()) return *p;
  return world.addService<PhysicsWorld>(world);
}

void PhysicsWorld::shutdown() {}

void PhysicsWorld::setGravity(const Vec3& g) {
  gravity_ = g;
  dynamics_->setGravity(toBt(g));
  // Bullet only hands the new gravity to awake bodies; sleeping ones would wake with the old one.
  for (RigidBody* b : bodies_) b->applySettings();
}

void PhysicsWorld::setLayers(const LayerMatrix& m) {
  layers_ = m;
  ++matrixVersion_;
}

void PhysicsWorld::loadLayerMatrix(const nlohmann::json& j, const std::string& file) {
  setLayers(LayerMatrix::fromJson(j, file));
}

uint32_t PhysicsWorld::layerMask(std::initializer_list<std::string_view> names) const {
  uint32_t mask = 0;
  for (auto n : names)
    if (int l = layers_.layerOf(n); l >= 0) mask |= 1u << l;
  return mask;
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats s;
  s.bodies = static_cast<int>(bodies_.size());
  s.bodiesOut = static_cast<int>(bodiesOut_.size());
  for (RigidBody* b : bodies_)
    if (b->body_->isActive()) ++s.awakeBodies;
  s.standaloneColliders = static_cast<int>(standalone_.size());
  s.manifolds = bt_->dispatcher.getNumManifolds();
  s.touchingPairs = static_cast<int>(touching_.size());
  return s;
}

// ---------------------------------------------------------------------------------------------
// Component hooks. Removals happen at once, so Bullet never holds a component that is gone;
// additions wait for the next flush, when the whole tree is known.

void PhysicsWorld::queue(RigidBody& b) {
  if (b.queued_) return;
  b.queued_ = true;
  pendingBodies_.emplace_back(&b);
}
void PhysicsWorld::queue(Collider& c) {
  if (c.queued_) return;
  c.queued_ = true;
  pendingColliders_.emplace_back(&c);
}
void PhysicsWorld::queue(Joint& j) {
  if (j.queued_) return;
  j.queued_ = true;
  pendingJoints_.emplace_back(&j);
}

void PhysicsWorld::bodyActivated(RigidBody& b) {
  b.ensureBody();
  // A body that comes back (a pooled enemy, a re-enabled prop) starts from rest.
  b.body_->setLinearVelocity(btVector3(0, 0, 0));
  b.body_->setAngularVelocity(btVector3(0, 0, 0));
  b.body_->clearForces();
  b.restSpeed_ = b.restSpin_ = 0;
  queue(b);
}

void PhysicsWorld::bodyDeactivated(RigidBody& b) {
  if (b.inWorld_) removeBodyFromWorld(b);
}

void PhysicsWorld::bodyChanged(RigidBody& b) {
  b.massDirty_ = true;
  if (b.isActiveAndEnabled()) queue(b);
}

void PhysicsWorld::colliderActivated(Collider& c) { queue(c); }

void PhysicsWorld::colliderDeactivated(Collider& c) { unplaceCollider(c); }

void PhysicsWorld::colliderChanged(Collider& c) {
  c.shapeDirty_ = true;
  if (c.isActiveAndEnabled()) queue(c);
}

void PhysicsWorld::moverActivated(CharacterMover& m) {
  m.shapeDirty_ = true;
  queue(m);
}

void PhysicsWorld::moverDeactivated(CharacterMover& m) { unplaceCollider(m); }

void PhysicsWorld::jointActivated(Joint& j) {
  slotInsert(joints_, j, &Joint::listIndex_);
  queue(j);
}

void PhysicsWorld::jointDeactivated(Joint& j) {
  breakJoint(j);
  slotErase(joints_, j, &Joint::listIndex_);
}

void PhysicsWorld::jointChanged(Joint& j) {
  if (j.listIndex_ < 0) return;
  breakJoint(j);
  queue(j);
}

// ---------------------------------------------------------------------------------------------
// Placing colliders.

RigidBody* PhysicsWorld::owningBody(const Collider& c) const {
  for (const Transform* t = &c.transform(); t; t = t->parent())
    if (RigidBody* b = t->object().getComponent<RigidBody>())
      if (b->inWorld_ && b->isActiveAndEnabled()) return b;
  return nullptr;
}

void PhysicsWorld::rebuildShape(Collider& c) {
  const Vec3 scale = absScale(c.transform().lossyScale());
  c.shape_ = c.makeShape(scale);
  c.shapeScale_ = scale;
  c.shapeDirty_ = false;
}

void PhysicsWorld::computeOffset(Collider& c, RigidBody& b) {
  const Quat inv = glm::inverse(b.transform().rotation());
  c.offsetPosition_ = inv * (c.transform().transformPoint(c.center_) - b.transform().position());
  c.offsetRotation_ = inv * c.transform().rotation();
  c.chain_ = chainBetween(c, b);
}

Mat4 PhysicsWorld::chainBetween(const Collider& c, const RigidBody& b) {
  Mat4 m(1.0f);
  for (const Transform* t = &c.transform(); t && t != &b.transform(); t = t->parent())
    m = glm::translate(Mat4(1.0f), t->localPosition()) * glm::mat4_cast(t->localRotation()) * glm::scale(Mat4(1.0f), t->localScale()) * m;
  return m;
}

bool PhysicsWorld::offsetMoved(Collider& c, RigidBody& b) {
  // Where a collider sits in its body's frame depends only on the local poses between the two (a
  // change of scale rebuilds the collider anyway). Worked out from world poses instead, the offset
  // of a resting glove would change in its last bits at every step its forearm is written back.
  if (chainBetween(c, b) == c.chain_) return false;
  const Vec3 p = c.offsetPosition_;
  const Quat q = c.offsetRotation_;
  computeOffset(c, b);
  return p != c.offsetPosition_ || q != c.offsetRotation_;
}

void PhysicsWorld::placeCollider(Collider& c, RigidBody* body) {
  if (c.shapeDirty_ || !c.shape_) rebuildShape(c);
  if (body && !c.isTrigger_) {
    computeOffset(c, *body);
    body->compound_->addChildShape(toBt(c.offsetPosition_, c.offsetRotation_), c.shape_.get());
    c.childIndex_ = static_cast<int>(body->colliders_.size());
    body->colliders_.push_back(&c);
    if (&c.object() != &body->object()) ++body->offsetColliders_;
    c.body_ = body;
    c.placement_ = Collider::Placement::Compound;
    body->massDirty_ = true;
    queue(*body);
    return;
  }
  c.body_ = body;
  c.proxy_ = Proxy{body ? ProxyKind::BodyTrigger : ProxyKind::Static, c.isTrigger_, &c, body};
  if (body) {
    computeOffset(c, *body);
    c.childIndex_ = static_cast<int>(body->triggers_.size());
    body->triggers_.push_back(&c);
  }
  addStandalone(c);
}

void PhysicsWorld::addStandalone(Collider& c) {
  if (!c.object_) c.object_ = c.mover_ ? std::make_unique<btGhostObject>() : std::make_unique<btCollisionObject>();
  btCollisionObject& o = *c.object_;
  o.setCollisionShape(c.shape_.get());
  o.setUserPointer(&c.proxy_);
  int flags = o.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                         btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (c.proxy_.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  flags |= c.proxy_.kind == ProxyKind::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
  o.setCollisionFlags(flags);
  c.placement_ = Collider::Placement::Standalone;
  // A trigger of a body out of the simulation waits in no list, and goes in with its body.
  if (c.proxy_.kind == ProxyKind::BodyTrigger && !c.body_->inSimulation_) return;
  insertStandalone(c);
}

void PhysicsWorld::insertStandalone(Collider& c) {
  btCollisionObject& o = *c.object_;
  btTransform pose;
  switch (c.proxy_.kind) {
    case ProxyKind::Static:
      pose = toBt(c.transform().transformPoint(c.center_), c.transform().rotation());
      break;
    case ProxyKind::BodyTrigger:
      pose = c.body_->body_->getWorldTransform() * toBt(c.offsetPosition_, c.offsetRotation_);
      break;
    case ProxyKind::Mover:
    case ProxyKind::Body:
      pose = toBt(c.transform().transformPoint(c.center_), Quat(1, 0, 0, 0));
      break;
  }
  o.setWorldTransform(pose);
  o.setInterpolationWorldTransform(pose);
  c.synced_ = c.transform().localToWorld();
  c.moving_ = false;
  c.awakeSteps_ = 0;
  c.layer_ = c.object().layer();
  c.matrixVersion_ = matrixVersion_;
  dynamics_->addCollisionObject(&o, groupOf(c.layer_), maskOf(c.layer_));
  // Static colliders sleep so that sleeping bodies resting on them cost nothing; but a new one
  // is awake (and kinematic) for its first step, so that it meets, and wakes, the sleeping bodies
  // it appears among. A mover never sleeps: it moves outside the step.
  if (c.proxy_.kind == ProxyKind::Static) wakeStatic(c);
  else if (c.proxy_.kind == ProxyKind::Mover) o.forceActivationState(DISABLE_DEACTIVATION);
  else o.forceActivationState(c.body_->body_->isActive() ? ACTIVE_TAG : ISLAND_SLEEPING);
  slotInsert(standalone_, c, &Collider::listIndex_);
}

void PhysicsWorld::wakeStatic(Collider& c) {
  btCollisionObject& o = *c.object_;
  if (!c.moving_) {
    // Only kinematic objects wake what they touch; a static collider is one while it moves.
    o.setCollisionFlags((o.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT);
    c.moving_ = true;
  }
  o.forceActivationState(ACTIVE_TAG);
  c.awakeSteps_ = 2;  // this step and the next
}

void PhysicsWorld::wakeAround(const btCollisionShape& shape, const btTransform& pose) {
  // What rested on something that goes away would sleep on in mid-air.
  struct Waker : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
      auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (!o->isStaticOrKinematicObject()) o->activate(true);
      return true;
    }
  } waker;
  btVector3 lo, hi;
  shape.getAabb(pose, lo, hi);
  const btVector3 margin(0.05f, 0.05f, 0.05f);
  dynamics_->getBroadphase()->aabbTest(lo - margin, hi + margin, waker);
}

void PhysicsWorld::removeStandalone(Collider& c) {
  if (c.listIndex_ < 0) return;  // a trigger waiting for its body to come back
  if (!c.proxy_.trigger) wakeAround(*c.object_->getCollisionShape(), c.object_->getWorldTransform());
  dynamics_->removeCollisionObject(c.object_.get());
  slotErase(standalone_, c, &Collider::listIndex_);
}

void PhysicsWorld::unplaceCollider(Collider& c) {
  using P = Collider::Placement;
  if (c.placement_ == P::Compound) {
    RigidBody& b = *c.body_;
    // btCompoundShape removes by moving its last child into the hole; our list does the same so
    // child indices in manifolds and ray hits keep naming the right collider.
    const int idx = c.childIndex_;
    if (b.inSimulation_) wakeAround(*c.shape_, b.body_->getWorldTransform() * b.compound_->getChildTransform(idx));
    b.compound_->removeChildShapeByIndex(idx);
    Collider* last = b.colliders_.back();
    b.colliders_[static_cast<size_t>(idx)] = last;
    last->childIndex_ = idx;
    b.colliders_.pop_back();
    if (&c.object() != &b.object()) --b.offsetColliders_;
    b.massDirty_ = true;
    if (b.isActiveAndEnabled()) queue(b);
  } else if (c.placement_ == P::Standalone) {
    removeStandalone(c);
    if (c.body_) {
      RigidBody& b = *c.body_;
      const int idx = c.childIndex_;
      Collider* last = b.triggers_.back();
      b.triggers_[static_cast<size_t>(idx)] = last;
      last->childIndex_ = idx;
      b.triggers_.pop_back();
    }
  }
  c.body_ = nullptr;
  c.childIndex_ = -1;
  c.placement_ = P::None;
}

// ---------------------------------------------------------------------------------------------
// Bodies.

void PhysicsWorld::addBodyToWorld(RigidBody& b) {
  btRigidBody& rb = *b.body_;
  b.proxy_ = Proxy{ProxyKind::Body, false, nullptr, &b};
  rb.setUserPointer(&b.proxy_);
  b.inWorld_ = true;
  if (b.simulated_) {
    enterSimulation(b, false);
    return;
  }
  b.worldKinematic_ = b.isKinematic_;
  slotInsert(bodiesOut_, b, &RigidBody::listIndex_);
}

void PhysicsWorld::unlistBody(RigidBody& b) {
  if (b.listIndex_ < 0) return;
  if (!b.inSimulation_) return slotErase(bodiesOut_, b, &RigidBody::listIndex_);
  const auto i = static_cast<size_t>(b.listIndex_);
  bodies_.erase(bodies_.begin() + b.listIndex_);
  for (size_t k = i; k < bodies_.size(); ++k) bodies_[k]->listIndex_ = static_cast<int>(k);
  b.listIndex_ = -1;
}

void PhysicsWorld::enterSimulation(RigidBody& b, bool atRest) {
  if (b.inSimulation_) return;
  unlistBody(b);
  btRigidBody& rb = *b.body_;
  const btTransform pose = rigidPose(b.transform());
  rb.setWorldTransform(pose);
  rb.setInterpolationWorldTransform(pose);
  if (atRest) {
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.clearForces();
    b.restSpeed_ = b.restSpin_ = 0;
  }
  rb.setInterpolationLinearVelocity(btVector3(0, 0, 0));
  rb.setInterpolationAngularVelocity(btVector3(0, 0, 0));
  b.worldKinematic_ = b.isKinematic_;
  updateMass(b);
  b.layer_ = b.object().layer();
  b.matrixVersion_ = matrixVersion_;
  dynamics_->addRigidBody(&rb, groupOf(b.layer_), maskOf(b.layer_));
  // Kinematic bodies carry mass 0, which Bullet files as static and puts to sleep; they must be
  // awake for Bullet to derive their velocity from their motion.
  rb.forceActivationState(ACTIVE_TAG);
  rb.setDeactivationTime(0);
  b.applySettings();
  b.inSimulation_ = true;
  b.synced_ = b.transform().localToWorld();
  slotInsert(bodies_, b, &RigidBody::listIndex_);
  bodiesUnsorted_ = true;
  for (Collider* t : b.triggers_) insertStandalone(*t);
  fitJointsToScale(b);
  for (Joint* j : b.joints_) holdJoint(*j);
}

void PhysicsWorld::leaveSimulation(RigidBody& b) {
  if (!b.inSimulation_) return;
  for (Joint* j : b.joints_) releaseJoint(*j);
  for (Collider* t : b.triggers_) removeStandalone(*t);
  btRigidBody& rb = *b.body_;
  wakeAround(*b.compound_, rb.getWorldTransform());
  dynamics_->removeRigidBody(&rb);
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.clearForces();
  unlistBody(b);
  b.inSimulation_ = false;
  slotInsert(bodiesOut_, b, &RigidBody::listIndex_);
}

void PhysicsWorld::removeBodyFromWorld(RigidBody& b) {
  breakJointsOf(b);
  if (b.inSimulation_) {
    wakeAround(*b.compound_, b.body_->getWorldTransform());
    dynamics_->removeRigidBody(b.body_.get());
  }
  unlistBody(b);
  b.inWorld_ = b.inSimulation_ = false;
  // Its colliders find a new home at the next flush: a body further up, or the static world.
  while (!b.colliders_.empty()) {
    Collider* c = b.colliders_.back();
    unplaceCollider(*c);
    if (c->isActiveAndEnabled()) queue(*c);
  }
  while (!b.triggers_.empty()) {
    Collider* c = b.triggers_.back();
    unplaceCollider(*c);
    if (c->isActiveAndEnabled()) queue(*c);
  }
  b.offsetColliders_ = 0;
}

void PhysicsWorld::readdBody(RigidBody& b) {
  if (!b.inSimulation_) return;  // settled when it goes back in
  btRigidBody& rb = *b.body_;
  dynamics_->removeRigidBody(&rb);
  const bool wasKinematic = b.worldKinematic_;
  b.worldKinematic_ = b.isKinematic_;
  if (!wasKinematic && b.worldKinematic_) {
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  }
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  updateMass(b);
  b.layer_ = b.object().layer();
  b.matrixVersion_ = matrixVersion_;
  dynamics_->addRigidBody(&rb, groupOf(b.layer_), maskOf(b.layer_));
  rb.forceActivationState(ACTIVE_TAG);
  rb.setDeactivationTime(0);
  b.applySettings();
  for (Collider* t : b.triggers_) {
    // The trigger's pairs depend on whether its body is kinematic.
    dynamics_->removeCollisionObject(t->object_.get());
    dynamics_->addCollisionObject(t->object_.get(), groupOf(t->layer_), maskOf(t->layer_));
  }
}

void PhysicsWorld::updateMass(RigidBody& b) {
  btRigidBody& rb = *b.body_;
  int flags = rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b.worldKinematic_) {
    rb.setMassProps(0, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    const float m = std::max(b.mass_, 1e-4f);
    btVector3 inertia(0, 0, 0);
    const int n = b.compound_->getNumChildShapes();
    if (n == 0) {
      inertia.setValue(0.1f * m, 0.1f * m, 0.1f * m);  // a solid ball 1 unit across
    } else if (n == 1) {
      // Bullet's compound inertia is that of the bounding box; one child gets its own shape's,
      // moved to where it sits (parallel axes) and turned into the body's axes.
      const btTransform& t = b.compound_->getChildTransform(0);
      btVector3 local;
      b.compound_->getChildShape(0)->calculateLocalInertia(m, local);
      const btMatrix3x3 r = t.getBasis();
      const btMatrix3x3 turned = r.scaled(local) * r.transpose();
      const btVector3 d = t.getOrigin();
      inertia.setValue(turned[0][0] + m * (d.y() * d.y() + d.z() * d.z()), turned[1][1] + m * (d.x() * d.x() + d.z() * d.z()),
                       turned[2][2] + m * (d.x() * d.x() + d.y() * d.y()));
    } else {
      b.compound_->calculateLocalInertia(m, inertia);
    }
    rb.setMassProps(m, inertia);
    rb.updateInertiaTensor();
  }
  rb.setCollisionFlags(flags);
  // Fast small bodies would tunnel through thin colliders in one step; Bullet sweeps those whose
  // motion in a step exceeds half their smallest extent.
  btVector3 lo, hi;
  b.compound_->getAabb(btTransform::getIdentity(), lo, hi);
  const btVector3 extent = hi - lo;
  const float minExtent = b.compound_->getNumChildShapes() > 0 ? float(std::min({extent.x(), extent.y(), extent.z()})) : 0.0f;
  rb.setCcdMotionThreshold(minExtent > 0 ? 0.5f * minExtent : 0);
  rb.setCcdSweptSphereRadius(minExtent > 0 ? 0.4f * minExtent : 0);
  b.massDirty_ = false;
  if (rb.getBroadphaseHandle()) {
    dynamics_->updateSingleAabb(&rb);
    if (!b.worldKinematic_) rb.activate(true);
  }
}

void PhysicsWorld::sortBodies() {
  // Parents write their poses back before their children, so a child body's pose is never moved
  // again by its parent after it was written.
  std::stable_sort(bodies_.begin(), bodies_.end(),
                   [](const RigidBody* x, const RigidBody* y) { return depthOf(x->transform()) < depthOf(y->transform()); });
  for (size_t i = 0; i < bodies_.size(); ++i) bodies_[i]->listIndex_ = static_cast<int>(i);
  bodiesUnsorted_ = false;
}

// ---------------------------------------------------------------------------------------------
// Joints.

void PhysicsWorld::buildJoint(Joint& j) {
  if (j.constraint_) return;
  RigidBody* own = j.object().getComponent<RigidBody>();
  if (!own || !own->inWorld_) return;
  RigidBody* connected = j.connectedBody_.get();
  if (j.connectedBody_.isSet() && (!connected || !connected->inWorld_)) return;
  if (connected == own) return;

  const Transform& t = j.transform();
  const Vec3 anchor = t.transformPoint(j.anchor_);
  Vec3 x = t.transformDirection(j.axis_);
  x = glm::length(x) > 1e-6f ? glm::normalize(x) : Vec3(1, 0, 0);
  Vec3 y = t.transformDirection(j.secondaryAxis());
  y -= x * glm::dot(x, y);
  if (glm::length(y) < 1e-4f) y = std::abs(x.y) < 0.9f ? glm::cross(Vec3(0, 1, 0), x) : glm::cross(Vec3(1, 0, 0), x);
  y = glm::normalize(y);
  const Vec3 z = glm::cross(x, y);
  const Quat basis = glm::quat_cast(glm::mat3(x, y, z));

  auto frameIn = [&](const RigidBody& b, Vec3& pivot, Quat& rot) {
    // A body out of the simulation is where its object is; Bullet's pose of it is stale.
    const btTransform inv = (b.inSimulation_ ? b.body_->getWorldTransform() : rigidPose(b.transform())).inverse();
    pivot = toGlm(inv * toBt(anchor));
    rot = toGlm(inv.getRotation()) * basis;
  };
  Joint::Frames f;
  frameIn(*own, f.pivotA, f.basisA);
  if (connected) {
    frameIn(*connected, f.pivotB, f.basisB);
  } else {
    f.pivotB = anchor;
    f.basisB = basis;
  }
  j.constraint_ = j.makeConstraint(*own, connected, f);
  if (!j.constraint_) return;
  j.frames_ = f;
  j.scaleA_ = own->transform().lossyScale();
  j.scaleB_ = connected ? connected->transform().lossyScale() : Vec3(1.0f);
  j.builtOwn_ = own;
  j.builtConnected_ = connected;
  own->joints_.push_back(&j);
  if (connected) connected->joints_.push_back(&j);
  holdJoint(j);
}

void PhysicsWorld::fitJointsToScale(RigidBody& b) {
  if (b.joints_.empty()) return;
  const Vec3 now = b.transform().lossyScale();
  for (Joint* j : b.joints_) {
    if (!j->constraint_) continue;
    // A pivot is a point of the body's object: it moves with the object's scale along each of
    // the object's axes, which the body's frame shares. An axis scaled to nothing keeps its
    // pivot, so the joint can come back from it.
    const bool own = j->builtOwn_ == &b;
    Vec3& pivot = own ? j->frames_.pivotA : j->frames_.pivotB;
    Vec3& fitted = own ? j->scaleA_ : j->scaleB_;
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
      if (std::abs(now[i] - fitted[i]) < 1e-6f || std::abs(fitted[i]) < 1e-6f || std::abs(now[i]) < 1e-6f) continue;
      pivot[i] *= now[i] / fitted[i];
      fitted[i] = now[i];
      changed = true;
    }
    if (changed) j->setFrames(j->frames_);
  }
}

void PhysicsWorld::holdJoint(Joint& j) {
  if (j.holding_ || !j.constraint_) return;
  RigidBody* own = j.builtOwn_;
  RigidBody* connected = j.builtConnected_;
  if (!own->inSimulation_ || (connected && !connected->inSimulation_)) return;
  dynamics_->addConstraint(j.constraint_.get(), !j.enableCollision_);
  j.holding_ = true;
  own->body_->activate(true);
  if (connected) connected->body_->activate(true);
}

void PhysicsWorld::releaseJoint(Joint& j) {
  if (!j.holding_) return;
  dynamics_->removeConstraint(j.constraint_.get());
  j.holding_ = false;
  for (RigidBody* b : {j.builtOwn_, j.builtConnected_})
    if (b && b->inSimulation_) b->body_->activate(true);
}

void PhysicsWorld::breakJoint(Joint& j) {
  if (!j.constraint_) return;
  releaseJoint(j);
  for (RigidBody* b : {j.builtOwn_, j.builtConnected_}) {
    if (!b) continue;
    auto& v = b->joints_;
    v.erase(std::remove(v.begin(), v.end(), &j), v.end());
  }
  j.constraint_.reset();
  j.builtOwn_ = j.builtConnected_ = nullptr;
}

void PhysicsWorld::breakJointsOf(RigidBody& b) {
  const std::vector<Joint*> joints = b.joints_;
  for (Joint* j : joints) {
    breakJoint(*j);
    queue(*j);  // rebuilt when both bodies are back
  }
}

// ---------------------------------------------------------------------------------------------
// Flush: pending additions and changes, in dependency order.

namespace {

// What is queued in `pending`, which gets the spare's storage in exchange, so that queueing and
// flushing (every step in which the game moves or scales something) allocate nothing once warm.
// A flush from inside a flush finds no spare and simply allocates.
template <class T>
std::vector<T> takeQueued(std::vector<T>& pending, std::vector<T>& spare) {
  std::vector<T> taken(std::move(spare));
  spare.clear();
  taken.swap(pending);
  return taken;
}
template <class T>
void giveBack(std::vector<T>& used, std::vector<T>& spare) {
  used.clear();
  if (used.capacity() > spare.capacity()) spare.swap(used);
}

}  // namespace

void PhysicsWorld::flush() {
  bool bodyAdded = false;
  for (int round = 0; round < 8 && (!pendingBodies_.empty() || !pendingColliders_.empty()); ++round) {
    std::vector<Ref<RigidBody>> bodies = takeQueued(pendingBodies_, spareBodies_);
    for (auto& r : bodies) {
      RigidBody* b = r.get();
      if (!b) continue;
      b->queued_ = false;
      if (!b->isActiveAndEnabled()) continue;
      if (!b->inWorld_) {
        addBodyToWorld(*b);
        bodyAdded = true;
        // The colliders below it may have belonged to a body further up, or to nobody.
        std::vector<Collider*> below;
        b->object().getComponentsInChildren<Collider>(below);
        for (Collider* c : below)
          if (c->isActiveAndEnabled() && !c->mover_) queue(*c);
      } else if (!b->inSimulation_) {
        // Kinematic switches and mass changes are made when it goes back in.
      } else if (b->worldKinematic_ != b->isKinematic_) {
        readdBody(*b);
      } else if (b->massDirty_) {
        updateMass(*b);
      }
    }

    giveBack(bodies, spareBodies_);

    std::vector<Ref<Collider>> colliders = takeQueued(pendingColliders_, spareColliders_);
    for (auto& r : colliders) {
      Collider* c = r.get();
      if (!c) continue;
      c->queued_ = false;
      if (!c->isActiveAndEnabled()) continue;
      if (c->mover_) {
        if (c->placement_ != Collider::Placement::None && !c->shapeDirty_) continue;
        unplaceCollider(*c);
        auto& m = static_cast<CharacterMover&>(*c);
        m.refreshShapes();
        rebuildShape(m);
        m.proxy_ = Proxy{ProxyKind::Mover, false, &m, nullptr};
        addStandalone(m);
        continue;
      }
      RigidBody* target = owningBody(*c);
      using P = Collider::Placement;
      const bool placedRight = c->placement_ != P::None && c->body_ == target && !c->shapeDirty_ &&
                               (c->placement_ == P::Standalone) == (c->isTrigger_ || !target);
      if (placedRight) continue;
      unplaceCollider(*c);
      placeCollider(*c, target);
    }
    giveBack(colliders, spareColliders_);
  }

  // A joint whose bodies are not all in the world waits, and is tried again whenever a body
  // arrives, rather than at every step.
  if (bodyAdded && !waitingJoints_.empty()) {
    for (auto& r : waitingJoints_)
      if (Joint* j = r.get()) queue(*j);
    waitingJoints_.clear();
  }
  if (!pendingJoints_.empty()) {
    std::vector<Ref<Joint>> joints;
    joints.swap(pendingJoints_);
    for (auto& r : joints) {
      Joint* j = r.get();
      if (!j) continue;
      j->queued_ = false;
      if (!j->isActiveAndEnabled() || j->constraint_) continue;
      buildJoint(*j);
      if (!j->constraint_) waitingJoints_.emplace_back(j);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Sync before the step, write back after it.

void PhysicsWorld::syncTransforms() {
  flush();
  if (bodiesUnsorted_) sortBodies();
  for (RigidBody* b : bodies_) syncBody(*b);
  for (Collider* c : standalone_) {
    switch (c->proxy_.kind) {
      case ProxyKind::Static:
        syncStatic(*c);
        break;
      case ProxyKind::BodyTrigger:
        syncBodyTrigger(*c);
        break;
      case ProxyKind::Mover:
        syncMover(static_cast<CharacterMover&>(*c));
        break;
      case ProxyKind::Body:
        break;
    }
  }
  // Scale changes found above rebuild their shapes now.
  flush();
}

bool PhysicsWorld::scaleChanged(Collider& c) {
  const Vec3 s = absScale(c.transform().lossyScale());
  const Vec3 d = glm::abs(s - c.shapeScale_);
  if (d.x + d.y + d.z < 1e-6f) return false;
  colliderChanged(c);
  return true;
}

void PhysicsWorld::refilter(btCollisionObject& o, int& layer, uint32_t& version, int newLayer) {
  layer = newLayer;
  version = matrixVersion_;
  btBroadphaseProxy* h = o.getBroadphaseHandle();
  if (!h) return;
  // New pairs need a fresh start in the broadphase: take the object out and put it back.
  const int state = o.getActivationState();
  dynamics_->removeCollisionObject(&o);
  dynamics_->addCollisionObject(&o, groupOf(layer), maskOf(layer));
  o.forceActivationState(state);
}

void PhysicsWorld::syncBody(RigidBody& b) {
  btRigidBody& rb = *b.body_;
  if (b.object().layer() != b.layer_ || b.matrixVersion_ != matrixVersion_) readdBody(b);

  const Mat4& m = b.transform().localToWorld();
  if (m != b.synced_) {
    b.synced_ = m;
    for (Collider* c : b.colliders_) scaleChanged(*c);
    for (Collider* c : b.triggers_) scaleChanged(*c);
    fitJointsToScale(b);
    const btTransform pose = rigidPose(b.transform());
    rb.setWorldTransform(pose);
    if (b.worldKinematic_) {
      // Bullet takes the kinematic velocity from the interpolation pose to this one.
      rb.forceActivationState(ACTIVE_TAG);
    } else {
      rb.setInterpolationWorldTransform(pose);
      rb.activate(true);
    }
    // A body with no collider in it (an enemy's ragdoll, its colliders off until the knock-out,
    // moved by the animation every step) has no bounds to bring up to date.
    if (b.compound_->getNumChildShapes() > 0) dynamics_->updateSingleAabb(&rb);
  } else if (b.worldKinematic_ && rb.getActivationState() == ACTIVE_TAG && rb.getLinearVelocity().isZero() &&
             rb.getAngularVelocity().isZero()) {
    // Still, and its velocity has been brought to zero by a step without motion: let it sleep, so
    // frozen ragdolls cost nothing and do not keep their neighbours awake.
    rb.forceActivationState(ISLAND_SLEEPING);
  }

  if (b.offsetColliders_ > 0) {
    bool changed = false;
    for (Collider* c : b.colliders_) {
      if (&c->object() == &b.object()) continue;
      if (offsetMoved(*c, b)) {
        b.compound_->updateChildTransform(c->childIndex_, toBt(c->offsetPosition_, c->offsetRotation_), false);
        changed = true;
      }
    }
    if (changed) {
      b.compound_->recalculateLocalAabb();
      dynamics_->updateSingleAabb(&rb);
    }
  }
  for (Collider* c : b.triggers_)
    if (&c->object() != &b.object()) offsetMoved(*c, b);

  b.preStepVelocity_ = toGlm(rb.getLinearVelocity());
}

void PhysicsWorld::syncStatic(Collider& c) {
  btCollisionObject& o = *c.object_;
  if (c.object().layer() != c.layer_ || c.matrixVersion_ != matrixVersion_) refilter(o, c.layer_, c.matrixVersion_, c.object().layer());
  const Mat4& m = c.transform().localToWorld();
  if (m != c.synced_) {
    c.synced_ = m;
    if (scaleChanged(c)) return;
    const btTransform pose = toBt(c.transform().transformPoint(c.center_), c.transform().rotation());
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    wakeStatic(c);
    dynamics_->updateSingleAabb(&o);
  } else if (c.awakeSteps_ > 0 && --c.awakeSteps_ == 0) {
    o.setCollisionFlags((o.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT) | btCollisionObject::CF_STATIC_OBJECT);
    o.forceActivationState(ISLAND_SLEEPING);
    c.moving_ = false;
  }
}

void PhysicsWorld::syncBodyTrigger(Collider& c) {
  btCollisionObject& o = *c.object_;
  if (c.object().layer() != c.layer_ || c.matrixVersion_ != matrixVersion_) refilter(o, c.layer_, c.matrixVersion_, c.object().layer());
  const btRigidBody& rb = *c.body_->body_;
  const bool awake = rb.isActive();
  if (awake || c.moving_ != awake) {
    const btTransform pose = rb.getWorldTransform() * toBt(c.offsetPosition_, c.offsetRotation_);
    o.setWorldTransform(pose);
    o.setInterpolationWorldTransform(pose);
    o.forceActivationState(awake ? ACTIVE_TAG : ISLAND_SLEEPING);
    dynamics_->updateSingleAabb(&o);
    c.moving_ = awake;
  }
}

void PhysicsWorld::syncMover(CharacterMover& m) {
  btCollisionObject& o = *m.object_;
  if (m.object().layer() != m.layer_ || m.matrixVersion_ != matrixVersion_) refilter(o, m.layer_, m.matrixVersion_, m.object().layer());
  const Mat4& w = m.transform().localToWorld();
  if (w != m.synced_) {
    m.synced_ = w;
    if (scaleChanged(m)) return;
    m.placeCapsule(m.capsuleCentre());
  }
}

void PhysicsWorld::writeBack() {
  for (RigidBody* b : bodies_) {
    if (b->worldKinematic_) continue;
    const btRigidBody& rb = *b->body_;
    if (!rb.isActive()) continue;
    const btTransform& t = rb.getWorldTransform();
    Transform& tr = b->transform();
    tr.setPosition(toGlm(t.getOrigin()));
    tr.setRotation(toGlm(t.getRotation()));
    b->synced_ = tr.localToWorld();
  }
}

void PhysicsWorld::physicsStage(float stepLength) {
  syncTransforms();
  dynamics_->stepSimulation(stepLength, 0, stepLength);
  writeBack();
  reportEvents();
}

// ---------------------------------------------------------------------------------------------
// Ray casts.

namespace {
struct RayCallback : btCollisionWorld::RayResultCallback {
  uint32_t layerMask;
  bool hitTriggers;
  btVector3 normal;
  int childIndex = -1;

  RayCallback(uint32_t mask, bool triggers) : layerMask(mask), hitTriggers(triggers) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask)) return false;
    const Proxy* p = proxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return p && (hitTriggers || !p->trigger);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
};

// Where a ray, in a shape's own frame, first enters the shape: t is the fraction of the ray's
// motion `d` from `o`, below `tMax`. A ray that starts inside does not hit (as with Bullet's own
// test). Only our primitives come here, so none of them has a scaling of its own.
bool rayBox(const btVector3& o, const btVector3& d, const btVector3& half, btScalar tMax, btScalar& t, btVector3& n) {
  btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
  int axis = -1;
  btScalar side = 0;
  for (int i = 0; i < 3; ++i) {
    if (btFabs(d[i]) < SIMD_EPSILON) {
      if (btFabs(o[i]) > half[i]) return false;
      continue;
    }
    btScalar t1 = (-half[i] - o[i]) / d[i], t2 = (half[i] - o[i]) / d[i];
    btScalar s = -1;  // entering through the face on the minus side
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    if (t1 > enter) {
      enter = t1;
      axis = i;
      side = s;
    }
    exit = std::min(exit, t2);
    if (enter > exit) return false;
  }
  if (axis < 0 || enter < 0 || enter >= tMax) return false;
  t = enter;
  n.setValue(0, 0, 0);
  n[axis] = side;
  return true;
}

bool raySphere(const btVector3& o, const btVector3& d, btScalar r, btScalar tMax, btScalar& t, btVector3& n) {
  const btScalar a = d.length2(), b = o.dot(d), c = o.length2() - r * r;
  if (c <= 0 || a < SIMD_EPSILON) return false;
  const btScalar disc = b * b - a * c;
  if (disc < 0) return false;
  const btScalar hitT = (-b - btSqrt(disc)) / a;
  if (hitT < 0 || hitT >= tMax) return false;
  t = hitT;
  n = (o + d * hitT) / r;
  return true;
}

bool rayCapsule(const btVector3& o, const btVector3& d, btScalar r, btScalar halfHeight, int up, btScalar tMax, btScalar& t,
                btVector3& n) {
  // Inside: no hit. Otherwise the nearer of the side and the two caps.
  btVector3 nearest(0, 0, 0);
  nearest[up] = btClamped(o[up], -halfHeight, halfHeight);
  if ((o - nearest).length2() <= r * r) return false;
  bool found = false;
  btVector3 op = o, dp = d;
  op[up] = 0;
  dp[up] = 0;
  const btScalar a = dp.length2();
  if (a > SIMD_EPSILON) {
    const btScalar b = op.dot(dp), c = op.length2() - r * r, disc = b * b - a * c;
    if (disc >= 0) {
      const btScalar hitT = (-b - btSqrt(disc)) / a;
      const btScalar along = o[up] + d[up] * hitT;
      if (hitT >= 0 && hitT < tMax && along >= -halfHeight && along <= halfHeight) {
        t = tMax = hitT;
        n = (op + dp * hitT) / r;
        found = true;
      }
    }
  }
  for (btScalar end : {-halfHeight, halfHeight}) {
    btVector3 centre(0, 0, 0);
    centre[up] = end;
    btScalar capT;
    btVector3 capN;
    if (raySphere(o - centre, d, r, tMax, capT, capN)) {
      t = tMax = capT;
      n = capN;
      found = true;
    }
  }
  return found;
}

// The world's ray test, but against our primitives (boxes, spheres, capsules, and compounds of
// them) worked out exactly, where Bullet would run an iterative convex cast on each: a ground probe
// cost about 6 700 instructions per box it met. Anything else still goes to Bullet's test.
struct RayWalk : btBroadphaseRayCallback {
  btTransform fromT, toT;
  btVector3 from, motion;
  RayCallback& cb;

  RayWalk(const btVector3& rayFrom, const btVector3& rayTo, RayCallback& result)
      : from(rayFrom), motion(rayTo - rayFrom), cb(result) {
    fromT.setIdentity();
    fromT.setOrigin(rayFrom);
    toT.setIdentity();
    toT.setOrigin(rayTo);
    // As Bullet's own walk sets them up for its tree.
    const btVector3 dir = motion.normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(motion);
  }

  static bool primitive(const btCollisionShape& s) {
    const int type = s.getShapeType();
    return (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE) &&
           s.getLocalScaling() == btVector3(1, 1, 1);
  }

  void test(const btCollisionObject* o, const btCollisionShape& s, const btTransform& pose, int child) {
    const btVector3 lo = pose.invXform(from);
    const btVector3 ld = pose.getBasis().transpose() * motion;
    btScalar t = 0;
    btVector3 n;
    bool hit = false;
    switch (s.getShapeType()) {
      case BOX_SHAPE_PROXYTYPE:
        hit = rayBox(lo, ld, static_cast<const btBoxShape&>(s).getHalfExtentsWithMargin(), cb.m_closestHitFraction, t, n);
        break;
      case SPHERE_SHAPE_PROXYTYPE:
        hit = raySphere(lo, ld, static_cast<const btSphereShape&>(s).getRadius(), cb.m_closestHitFraction, t, n);
        break;
      case CAPSULE_SHAPE_PROXYTYPE: {
        const auto& c = static_cast<const btCapsuleShape&>(s);
        hit = rayCapsule(lo, ld, c.getRadius(), c.getHalfHeight(), c.getUpAxis(), cb.m_closestHitFraction, t, n);
        break;
      }
    }
    if (!hit) return;
    cb.m_closestHitFraction = t;
    cb.m_collisionObject = o;
    cb.normal = pose.getBasis() * n;
    cb.childIndex = child;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (cb.m_closestHitFraction == 0) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!cb.needsCollision(o->getBroadphaseHandle())) return true;
    const btCollisionShape& shape = *o->getCollisionShape();
    const btTransform& pose = o->getWorldTransform();
    if (primitive(shape)) {
      test(o, shape, pose, -1);
      return true;
    }
    if (shape.isCompound() && shape.getLocalScaling() == btVector3(1, 1, 1)) {
      const auto& compound = static_cast<const btCompoundShape&>(shape);
      bool all = true;
      for (int i = 0; i < compound.getNumChildShapes() && all; ++i) all = primitive(*compound.getChildShape(i));
      if (all) {
        for (int i = 0; i < compound.getNumChildShapes(); ++i)
          test(o, *compound.getChildShape(i), pose * compound.getChildTransform(i), i);
        return true;
      }
    }
    btCollisionWorld::rayTestSingle(fromT, toT, o, &shape, pose, cb);
    return true;
  }
};
}  // namespace

Collider* PhysicsWorld::colliderOf(const btCollisionObject* o, int childIndex) {
  const Proxy* p = proxyOf(o);
  if (!p) return nullptr;
  if (p->kind != ProxyKind::Body) return p->collider;
  const auto& list = p->body->colliders_;
  if (childIndex >= 0 && childIndex < static_cast<int>(list.size())) return list[static_cast<size_t>(childIndex)];
  return list.size() == 1 ? list[0] : nullptr;
}

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                           bool hitTriggers) {
  flush();
  const float len = glm::length(direction);
  if (len < 1e-9f || !(maxDistance > 0)) return false;
  // An endless ray still needs an end; this far, float precision is still a millimetre or so.
  const float distance = std::min(maxDistance, 1e5f);
  const Vec3 dir = direction / len;
  const btVector3 from = toBt(origin), to = toBt(origin + dir * distance);
  RayCallback cb(layerMask, hitTriggers);
  RayWalk walk(from, to, cb);
  dynamics_->getBroadphase()->rayTest(from, to, walk);
  if (!cb.hasHit()) return false;
  const float f = float(cb.m_closestHitFraction);
  hit.point = origin + dir * (distance * f);
  hit.normal = toGlm(cb.normal.length2() > 0 ? cb.normal.normalized() : cb.normal);
  hit.distance = distance * f;
  hit.collider = colliderOf(cb.m_collisionObject, cb.childIndex);
  const Proxy* p = proxyOf(cb.m_collisionObject);
  hit.body = p ? p->body : nullptr;
  return true;
}

}  // namespace engine
