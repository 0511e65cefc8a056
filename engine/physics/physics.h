#pragma once
// The physics service: Bullet 3 behind our own types.
//
//   PhysicsWorld     the world (an engine service): gravity, layer matrix, steps, reports, ray casts
//   RigidBody        mass, kinematic flag, gravity, drag, velocity, forces, impulses, explosions
//   Collider         BoxCollider, SphereCollider, CapsuleCollider; triggers; layers
//   CharacterMover   a capsule moved by offsets with collide-and-slide, steps and slopes
//   HingeJoint, ConeTwistJoint   joints for ragdolls
//   Contact, ContactPoint, RaycastHit, MoverHit   what the world tells components
//
// Components get triggerEnter/Leave(Collider&), contactBegin/End(const Contact&) and
// moverHit(const MoverHit&); physics_world.h says who is told what and when.
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/joints.h"
#include "engine/physics/layer_matrix.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace engine {

class TypeRegistry;
// Registers RigidBody, the colliders, the joints and CharacterMover with their configured fields.
void registerPhysicsTypes(TypeRegistry& registry);

}  // namespace engine
