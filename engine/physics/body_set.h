#pragma once
// The bodies the physics world knows, and where each of them stands. Internal to the physics
// service.
//
// A body's state and the list it is in change together, in one place, so they cannot disagree:
// a simulated body is in the simulated list, a parked one in the parked list, an absent one in
// neither.
#include <cstdint>
#include <vector>

namespace engine {

class RigidBody;

namespace physics_detail {

enum class BodyState : uint8_t {
  Absent,     // not known to the world: no colliders placed in it, nothing in Bullet
  Parked,     // known, its colliders, triggers and joints kept, out of the simulation
  Dynamic,    // held by Bullet and moved by it
  Kinematic,  // held by Bullet and moved by its transform
};

inline bool isKnown(BodyState s) { return s != BodyState::Absent; }
inline bool isSimulated(BodyState s) { return s == BodyState::Dynamic || s == BodyState::Kinematic; }

class BodySet {
 public:
  // Moves the body to the list its new state belongs to. A body that enters the simulation goes
  // last, and the simulated list is sorted again before it is next walked.
  void setState(RigidBody& b, BodyState s);

  // In the simulation, parents before children once sort() has run.
  const std::vector<RigidBody*>& simulated() const { return simulated_; }
  const std::vector<RigidBody*>& parked() const { return parked_; }
  bool unsorted() const { return unsorted_; }
  // Parents write their poses back before their children, so a child body's pose is never moved
  // again by its parent after it was written.
  void sort();

  // Forgets every body, leaving each as it is; for the world's own teardown.
  std::vector<RigidBody*> takeAll();

  // That every body's state and list position agree with the list it is in. Debug builds only.
  void check() const;

 private:
  void unlist(RigidBody& b);

  std::vector<RigidBody*> simulated_;
  std::vector<RigidBody*> parked_;
  bool unsorted_ = false;
};

}  // namespace physics_detail
}  // namespace engine
