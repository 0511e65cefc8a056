#pragma once
// The physics world: a Bullet discrete dynamics world behind our components.
//
// Each physics step (physicsStage, after components' physicsStep and the routines waiting for it):
//   1. pending changes are applied: bodies, colliders and joints that came or went, shape fields,
//      kinematic switches, layer changes and a reloaded layer matrix;
//   2. kinematic bodies and static colliders whose transforms moved are moved to match (a static
//      collider that moves, or is new, is treated as kinematic for that step, so it wakes what it
//      touches); dynamic bodies whose transforms were moved by hand are teleported. Whatever
//      leaves the world wakes the bodies around it, so nothing sleeps on in mid-air;
//   3. Bullet steps exactly once by the step length;
//   4. dynamic bodies that are awake write their poses back to their transforms;
//   5. trigger enter/leave, then contact begin/end, are reported, found by comparing the pairs that
//      touch after this step with those that touched after the last one.
//
// Who is told: the components of both sides, side by side. A side is a collider; its components
// are those of the collider's object and then, when it belongs to a body on another object, those
// of the body's object. Only active, enabled components are called. Everything is held by Ref
// while the report runs: a component destroyed by an earlier call is skipped, and once either
// collider of a pair is destroyed nobody more is told about that pair. A pair that ends because a
// collider left the world (disabled, deactivated) is reported as ending; one whose collider was
// destroyed is dropped without a call. A contact counts from Bullet's contact margin (a few
// millimetres), a trigger overlap only once the shapes really overlap.
//
// Which pairs touch (as in most engines): a dynamic body touches anything; static colliders,
// kinematic bodies and character movers touch each other only through triggers; two static
// colliders never do. The layer collision matrix decides on top of that, by the layer of the
// body's object (for a body's solid colliders) or of the collider's own object.
//
// Queries (ray casts, mover sweeps) see the world as of the last step plus the pending changes; call
// syncTransforms() first to include transforms moved since.
//
// A body out of the simulation (RigidBody::setSimulated) stays known to the world, with its
// colliders, triggers and joints, but none of it is in Bullet, and no step looks at it: not the
// sync, not the write-back, not the report.
//
// Where to look: physics_world.cpp (hooks, placing colliders, bodies entering and leaving, mass,
// the flush and the debug invariants), body_set.h (which bodies are known and in what state),
// physics_sync.cpp (before and after the step), physics_joints.cpp, physics_queries.cpp (ray
// casts), contact_report.cpp (the report) and bullet_world.h (the broadphase filter and the
// sleep rule).
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/physics/body_set.h"
#include "engine/physics/contact.h"
#include "engine/physics/layer_matrix.h"
#include "engine/scene/handle.h"
#include "engine/scene/world.h"

class btCollisionObject;
class btCollisionShape;
class btTransform;
class btDiscreteDynamicsWorld;

namespace engine {

class CharacterMover;
class Collider;
class Joint;
class RigidBody;

class PhysicsWorld : public EngineService {
 public:
  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world's physics service, added on first use.
  static PhysicsWorld& of(World& world);

  const Vec3& gravity() const { return gravity_; }
  void setGravity(const Vec3& g);

  // The layer collision matrix. Changes take effect at the next step.
  const LayerMatrix& layers() const { return layers_; }
  void setLayers(const LayerMatrix& m);
  // Reads the matrix from the content format (see layer_matrix.h); `file` names it in errors.
  void loadLayerMatrix(const nlohmann::json& j, const std::string& file = "content/physics.json");
  // Reads content/physics.json through the content loader.
  void loadLayerMatrixFromContent();
  // A mask of the named layers; unknown names add nothing.
  uint32_t layerMask(std::initializer_list<std::string_view> names) const;

  // The closest hit along the ray within maxDistance, against colliders whose object's layer is in
  // layerMask (a body's colliders go by the body's object's layer). Triggers only when asked.
  bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask, RaycastHit& hit, bool hitTriggers = false);

  // Applies pending changes and moves static colliders, kinematic bodies and movers to their
  // transforms, as the start of a step does.
  void syncTransforms();

  void physicsStage(float stepLength) override;
  void shutdown() override;

  // The report of one step, on the pairs as they are now. physicsStage runs it after each step; it
  // is public for profiling. Run again without a step in between, it finds nothing new.
  void reportEvents();

  struct Stats {
    int bodies = 0;  // in the simulation
    int awakeBodies = 0;
    int bodiesOut = 0;  // known to the world, out of the simulation
    int standaloneColliders = 0;
    int manifolds = 0;
    int touchingPairs = 0;  // contacts and trigger overlaps after the last report
  };
  Stats stats() const;

  // For the engine's own code: the Bullet world behind this one.
  btDiscreteDynamicsWorld& bullet() { return *dynamics_; }

 private:
  friend class Collider;
  friend class RigidBody;
  friend class CharacterMover;
  friend class Joint;
  struct Bullet;
  struct Dynamics;
  struct Filter;
  struct Pair;
  struct Event;

  // Lifecycle hooks of the components.
  void bodyActivated(RigidBody& b);
  void bodyDeactivated(RigidBody& b);
  void bodyChanged(RigidBody& b);
  void colliderActivated(Collider& c);
  void colliderDeactivated(Collider& c);
  void colliderChanged(Collider& c);
  void moverActivated(CharacterMover& m);
  void moverDeactivated(CharacterMover& m);
  void jointActivated(Joint& j);
  void jointDeactivated(Joint& j);
  void jointChanged(Joint& j);

  // Pending work.
  void flush();
  void queue(RigidBody& b);
  void queue(Collider& c);
  void queue(Joint& j);
  RigidBody* owningBody(const Collider& c) const;
  void placeCollider(Collider& c, RigidBody* body);
  void unplaceCollider(Collider& c);
  void addStandalone(Collider& c);
  void removeStandalone(Collider& c);
  void wakeStatic(Collider& c);
  void wakeAround(const btCollisionShape& shape, const btTransform& pose);
  void addBodyToWorld(RigidBody& b);
  void removeBodyFromWorld(RigidBody& b);
  void readdBody(RigidBody& b);
  void enterSimulation(RigidBody& b, bool atRest);
  void leaveSimulation(RigidBody& b);
  void insertBody(RigidBody& b);  // into Bullet as it is meant to be now: mass, layer, settings
  void insertStandalone(Collider& c);
  void holdJoint(Joint& j);
  void fitJointsToScale(RigidBody& b);
  void releaseJoint(Joint& j);
  void updateMass(RigidBody& b);
  void rebuildShape(Collider& c);
  void computeOffset(Collider& c, RigidBody& b);
  static Mat4 chainBetween(const Collider& c, const RigidBody& b);
  bool offsetMoved(Collider& c, RigidBody& b);  // brings the offset up to date
  void buildJoint(Joint& j);
  void breakJoint(Joint& j);
  void breakJointsOf(RigidBody& b);
  void forgetJoints();            // the world's teardown: out of Bullet, and told they have no world
  void followLayer(Collider& c);  // re-files a standalone collider whose layer or matrix changed
  bool scaleChanged(Collider& c);
  static Collider* colliderOf(const btCollisionObject* o, int childIndex);
  int groupOf(int layer) const { return static_cast<int>(1u << layer); }
  int maskOf(int layer) const { return static_cast<int>(layers_.row(layer)); }

  void syncBody(RigidBody& b);
  void syncStatic(Collider& c);
  void syncBodyTrigger(Collider& c);
  void syncMover(CharacterMover& m);
  void writeBack();
  void checkInvariants() const;  // debug builds only

  // The report.
  void collectPairs(std::vector<Pair>& out);
  void dispatch(Event& e);  // lends e's contact points to the calls
  static Vec3 velocityOf(const Collider& c);

  World& world_;
  std::unique_ptr<Bullet> bt_;
  btDiscreteDynamicsWorld* dynamics_ = nullptr;
  Vec3 gravity_{0.0f, -9.81f, 0.0f};
  LayerMatrix layers_;
  uint32_t matrixVersion_ = 1;

  physics_detail::BodySet bodies_;     // simulated (parents before children) and parked
  std::vector<Collider*> standalone_;  // static colliders, body triggers and movers
  std::vector<Joint*> joints_;         // active, built or waiting for their bodies
  std::vector<Ref<RigidBody>> pendingBodies_;
  std::vector<Ref<Collider>> pendingColliders_;
  std::vector<Ref<Joint>> pendingJoints_;
  std::vector<Ref<Joint>> waitingJoints_;    // active joints whose bodies are not all in the world
  std::vector<Ref<RigidBody>> spareBodies_;  // storage the queues take turns with, see flush()
  std::vector<Ref<Collider>> spareColliders_;

  std::vector<Pair> touching_;  // after the last report, sorted
  std::vector<Pair> scratchPairs_;
  std::vector<Pair> scratchNext_;  // becomes touching_, whose storage it takes in turn
  std::vector<Event> scratchEvents_;
  bool reporting_ = false;
};

}  // namespace engine
