#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <nlohmann/json.hpp>

#include "engine/physics/bullet_math.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/pair_report.h"
#include "engine/physics/rigid_body.h"
#include "engine/platform/slot_list.h"
#include "engine/scene/scene_object.h"

namespace engine {

using namespace physics_detail;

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
  forgetJoints();
  for (Collider* c : standalone_) {
    dynamics_->removeCollisionObject(c->object_.get());
    c->placement_ = Collider::Placement::None;
    c->physics_ = nullptr;
    c->listIndex_ = -1;
  }
  // The triggers of bodies out of the simulation are in no list; their bodies know them.
  for (RigidBody* b : bodies_.parked())
    for (Collider* c : b->triggers_) {
      c->placement_ = Collider::Placement::None;
      c->physics_ = nullptr;
    }
  for (RigidBody* b : bodies_.takeAll()) {
    if (b->inSimulation()) dynamics_->removeRigidBody(b->body_.get());
    for (Collider* c : b->colliders_) {
      c->placement_ = Collider::Placement::None;
      c->body_ = nullptr;
      c->physics_ = nullptr;
    }
    b->colliders_.clear();
    b->triggers_.clear();
    b->joints_.clear();
    b->state_ = BodyState::Absent;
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
  for (RigidBody* b : bodies_.simulated()) b->applySettings();
}

void PhysicsWorld::setLayers(const LayerMatrix& m) {
  layers_ = m;
  ++matrixVersion_;
}

void PhysicsWorld::loadLayerMatrix(const nlohmann::json& j, const std::string& file) { setLayers(LayerMatrix::fromJson(j, file)); }

uint32_t PhysicsWorld::layerMask(std::initializer_list<std::string_view> names) const {
  uint32_t mask = 0;
  for (auto n : names)
    if (int l = layers_.layerOf(n); l >= 0) mask |= 1u << l;
  return mask;
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats s;
  s.bodies = static_cast<int>(bodies_.simulated().size());
  s.bodiesOut = static_cast<int>(bodies_.parked().size());
  for (RigidBody* b : bodies_.simulated())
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
  if (b.inWorld()) removeBodyFromWorld(b);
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

// ---------------------------------------------------------------------------------------------
// Placing colliders.

RigidBody* PhysicsWorld::owningBody(const Collider& c) const {
  for (const Transform* t = &c.transform(); t; t = t->parent())
    if (RigidBody* b = t->object().getComponent<RigidBody>())
      if (b->inWorld() && b->isActiveAndEnabled()) return b;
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
  int flags = o.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (c.proxy_.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  flags |= c.proxy_.kind == ProxyKind::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
  o.setCollisionFlags(flags);
  c.placement_ = Collider::Placement::Standalone;
  // A trigger of a body out of the simulation waits in no list, and goes in with its body.
  if (c.proxy_.kind == ProxyKind::BodyTrigger && !c.body_->inSimulation()) return;
  insertStandalone(c);
}

void PhysicsWorld::insertStandalone(Collider& c) {
  btCollisionObject& o = *c.object_;
  btTransform pose;
  switch (c.proxy_.kind) {
    case ProxyKind::Static: pose = toBt(c.transform().transformPoint(c.center_), c.transform().rotation()); break;
    case ProxyKind::BodyTrigger: pose = c.body_->body_->getWorldTransform() * toBt(c.offsetPosition_, c.offsetRotation_); break;
    case ProxyKind::Mover:
    case ProxyKind::Body: pose = toBt(c.transform().transformPoint(c.center_), Quat(1, 0, 0, 0)); break;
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
    if (b.inSimulation()) wakeAround(*c.shape_, b.body_->getWorldTransform() * b.compound_->getChildTransform(idx));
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

namespace {
BodyState simulatedState(const RigidBody& b) { return b.isKinematic() ? BodyState::Kinematic : BodyState::Dynamic; }
}  // namespace

void PhysicsWorld::addBodyToWorld(RigidBody& b) {
  btRigidBody& rb = *b.body_;
  b.proxy_ = Proxy{ProxyKind::Body, false, nullptr, &b};
  rb.setUserPointer(&b.proxy_);
  if (b.simulated_) enterSimulation(b, false);
  else bodies_.setState(b, BodyState::Parked);
}

void PhysicsWorld::enterSimulation(RigidBody& b, bool atRest) {
  if (b.inSimulation()) return;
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
  bodies_.setState(b, simulatedState(b));
  insertBody(b);
  b.synced_ = b.transform().localToWorld();
  for (Collider* t : b.triggers_) insertStandalone(*t);
  fitJointsToScale(b);
  for (Joint* j : b.joints_) holdJoint(*j);
}

void PhysicsWorld::leaveSimulation(RigidBody& b) {
  if (!b.inSimulation()) return;
  for (Joint* j : b.joints_) releaseJoint(*j);
  for (Collider* t : b.triggers_) removeStandalone(*t);
  btRigidBody& rb = *b.body_;
  wakeAround(*b.compound_, rb.getWorldTransform());
  dynamics_->removeRigidBody(&rb);
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.clearForces();
  bodies_.setState(b, BodyState::Parked);
}

void PhysicsWorld::removeBodyFromWorld(RigidBody& b) {
  breakJointsOf(b);
  if (b.inSimulation()) {
    wakeAround(*b.compound_, b.body_->getWorldTransform());
    dynamics_->removeRigidBody(b.body_.get());
  }
  bodies_.setState(b, BodyState::Absent);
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
  if (!b.inSimulation()) return;  // settled when it goes back in
  btRigidBody& rb = *b.body_;
  dynamics_->removeRigidBody(&rb);
  const bool wasKinematic = b.worldKinematic();
  bodies_.setState(b, simulatedState(b));
  if (!wasKinematic && b.worldKinematic()) {
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  }
  rb.setInterpolationWorldTransform(rb.getWorldTransform());
  insertBody(b);
  for (Collider* t : b.triggers_) {
    // The trigger's pairs depend on whether its body is kinematic.
    dynamics_->removeCollisionObject(t->object_.get());
    dynamics_->addCollisionObject(t->object_.get(), groupOf(t->layer_), maskOf(t->layer_));
  }
}

void PhysicsWorld::insertBody(RigidBody& b) {
  btRigidBody& rb = *b.body_;
  updateMass(b);
  b.layer_ = b.object().layer();
  b.matrixVersion_ = matrixVersion_;
  dynamics_->addRigidBody(&rb, groupOf(b.layer_), maskOf(b.layer_));
  // Kinematic bodies carry mass 0, which Bullet files as static and puts to sleep; they must be
  // awake for Bullet to derive their velocity from their motion.
  rb.forceActivationState(ACTIVE_TAG);
  rb.setDeactivationTime(0);
  b.applySettings();
}

void PhysicsWorld::updateMass(RigidBody& b) {
  btRigidBody& rb = *b.body_;
  int flags = rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b.worldKinematic()) {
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
    if (!b.worldKinematic()) rb.activate(true);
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
      if (!b->inWorld()) {
        addBodyToWorld(*b);
        bodyAdded = true;
        // The colliders below it may have belonged to a body further up, or to nobody.
        std::vector<Collider*> below;
        b->object().getComponentsInChildren<Collider>(below);
        for (Collider* c : below)
          if (c->isActiveAndEnabled() && !c->mover_) queue(*c);
      } else if (!b->inSimulation()) {
        // Kinematic switches and mass changes are made when it goes back in.
      } else if (b->worldKinematic() != b->isKinematic_) {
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

void PhysicsWorld::physicsStage(float stepLength) {
  syncTransforms();
  dynamics_->stepSimulation(stepLength, 0, stepLength);
  writeBack();
  checkInvariants();
  reportEvents();
}

// What the rest of this file relies on, checked between steps in debug builds: every list entry
// knows its place, every placed collider is where its body's lists say, and a joint holds exactly
// when both of its bodies are simulated.
void PhysicsWorld::checkInvariants() const {
#ifndef NDEBUG
  using P = Collider::Placement;
  bodies_.check();
  auto checkBody = [&](const RigidBody& b) {
    assert(b.physics_ == this);
    assert((b.body_->getBroadphaseHandle() != nullptr) == b.inSimulation());
    assert(static_cast<int>(b.colliders_.size()) == b.compound_->getNumChildShapes());
    int offset = 0;
    for (size_t i = 0; i < b.colliders_.size(); ++i) {
      const Collider& c = *b.colliders_[i];
      assert(c.body_ == &b && c.placement_ == P::Compound && c.childIndex_ == static_cast<int>(i));
      assert(b.compound_->getChildShape(static_cast<int>(i)) == c.shape_.get());
      if (&c.object() != &b.object()) ++offset;
    }
    assert(offset == b.offsetColliders_);
    for (size_t i = 0; i < b.triggers_.size(); ++i) {
      const Collider& c = *b.triggers_[i];
      assert(c.body_ == &b && c.placement_ == P::Standalone && c.childIndex_ == static_cast<int>(i));
      // A parked body's triggers wait in no list, and go in with it.
      assert((c.listIndex_ >= 0) == b.inSimulation());
    }
    for (const Joint* j : b.joints_) assert(j->builtOwn_ == &b || j->builtConnected_ == &b);
  };
  for (const RigidBody* b : bodies_.simulated()) checkBody(*b);
  for (const RigidBody* b : bodies_.parked()) checkBody(*b);
  for (size_t i = 0; i < standalone_.size(); ++i) {
    const Collider& c = *standalone_[i];
    assert(c.listIndex_ == static_cast<int>(i) && c.placement_ == P::Standalone);
    assert(c.object_ && c.object_->getBroadphaseHandle());
    assert(!c.body_ || c.body_->inSimulation());
  }
  for (size_t i = 0; i < joints_.size(); ++i) {
    const Joint& j = *joints_[i];
    assert(j.listIndex_ == static_cast<int>(i));
    if (!j.constraint_) {
      assert(!j.holding_ && !j.builtOwn_ && !j.builtConnected_);
      continue;
    }
    const bool ends = j.builtOwn_->inSimulation() && (!j.builtConnected_ || j.builtConnected_->inSimulation());
    assert(j.holding_ == ends);
  }
#endif
}

}  // namespace engine
