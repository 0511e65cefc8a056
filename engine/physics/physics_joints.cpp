// The physics world's side of joints: which are known, building their constraints once both
// bodies are in the world, holding them in Bullet while both are simulated, and keeping their
// pivots on the bodies' objects as those are scaled.
#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_math.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/platform/slot_list.h"
#include "engine/scene/scene_object.h"

namespace engine {

using namespace physics_detail;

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

void PhysicsWorld::buildJoint(Joint& j) {
  if (j.constraint_) return;
  RigidBody* own = j.object().getComponent<RigidBody>();
  if (!own || !own->inWorld()) return;
  RigidBody* connected = j.connectedBody_.get();
  if (j.connectedBody_.isSet() && (!connected || !connected->inWorld())) return;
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
    const btTransform inv = (b.inSimulation() ? b.body_->getWorldTransform() : rigidPose(b.transform())).inverse();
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
  if (!own->inSimulation() || (connected && !connected->inSimulation())) return;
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
    if (b && b->inSimulation()) b->body_->activate(true);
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

void PhysicsWorld::forgetJoints() {
  for (Joint* j : joints_) {
    if (j->holding_) dynamics_->removeConstraint(j->constraint_.get());
    j->holding_ = false;
    j->constraint_.reset();
    j->builtOwn_ = j->builtConnected_ = nullptr;
    j->physics_ = nullptr;
    j->listIndex_ = -1;
  }
}

}  // namespace engine
