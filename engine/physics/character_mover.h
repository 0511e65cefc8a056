#pragma once
// A character mover: an upright capsule moved by offsets, sliding along what it hits. It is not a
// rigid body; nothing moves it but move() (and its own transform), and it applies no gravity: the
// caller adds that to the offset.
//
// A move first pushes the capsule out of anything that moved into it since the last one, then runs
// in three passes, each built from Bullet convex sweeps of the capsule:
//   up    lifts the capsule by stepOffset (when it stands on the ground and moves sideways) plus any
//         upward part of the offset, stopping under a ceiling;
//   side  slides the horizontal part of the offset along what it meets. Surfaces steeper than
//         slopeLimit, and edges (where the face under the touched point is not the plane the
//         capsule touches), act as vertical walls; walkable slopes are slid along as planes;
//   down  lowers the capsule by what the up pass added for the step plus any downward part of the
//         offset. Landing on a walkable surface grounds it, and so does landing on the edge of
//         one that is at most stepOffset above where the move started; anything else is slid down.
// A step that would leave the capsule higher than it started but not on walkable ground is undone
// and the move is redone without it, so steep slopes and edges above stepOffset are not climbed.
//
// The capsule keeps skinWidth away from what it touches (the sweeps use a capsule that much
// larger), so contacts never start in overlap; the ground still counts within another skinWidth
// below. Other colliders see the real capsule: bodies bump into it, triggers report it, rays hit it.
#include <memory>
#include <vector>

#include "engine/physics/collider.h"

class btConvexShape;
class btCollisionObject;

namespace engine {

enum MoverCollision : uint32_t {
  kMoverNone = 0,
  kMoverSides = 1u << 0,
  kMoverAbove = 1u << 1,
  kMoverBelow = 1u << 2,
};

class CharacterMover : public Collider {
 public:
  CharacterMover();
  ~CharacterMover() override;

  // Moves by `offset` (world space) and returns what it touched (MoverCollision bits). Offsets
  // shorter than minMoveDistance are ignored. Each collider bumped gets one moverHit on the
  // components of the mover's object, after the move is complete.
  uint32_t move(const Vec3& offset);

  bool isGrounded() const { return grounded_; }
  uint32_t collisionFlags() const { return flags_; }
  // The last move's displacement over the frame time it happened in (the step length inside a
  // physics step).
  const Vec3& velocity() const { return velocity_; }

  float height() const { return height_; }
  void setHeight(float h);
  float radius() const { return radius_; }
  void setRadius(float r);
  float stepOffset() const { return stepOffset_; }
  void setStepOffset(float s) { stepOffset_ = s < 0 ? 0 : s; }
  float slopeLimit() const { return slopeLimit_; }  // degrees
  void setSlopeLimit(float degrees) { slopeLimit_ = degrees; }
  float skinWidth() const { return skinWidth_; }
  void setSkinWidth(float w);
  float minMoveDistance() const { return minMoveDistance_; }
  void setMinMoveDistance(float d) { minMoveDistance_ = d < 0 ? 0 : d; }

  void activated() override;
  void deactivated() override;

 protected:
  std::unique_ptr<btCollisionShape> makeShape(const Vec3& scale) const override;

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::Registration;
  struct Sweep;
  struct Hit;
  enum class Pass { Up, Side, Down };

  // Capsule dimensions after scale: radius and half the distance between the cap centres.
  void refreshShapes();
  bool sweep(const Vec3& from, const Vec3& to, Sweep& out) const;
  Vec3 recover(Vec3 centre);
  Vec3 slide(Vec3 centre, Vec3 motion, Pass pass, float probe, float startFoot, bool& grounded, float& travelled, std::vector<Hit>& hits);
  bool faceUnder(const Sweep& s, Vec3& normal) const;
  Vec3 capsuleCentre() const;
  void placeCapsule(const Vec3& centre);

  float height_ = 2;
  float radius_ = 0.5f;
  float stepOffset_ = 0.3f;
  float slopeLimit_ = 45;
  float skinWidth_ = 0.08f;
  float minMoveDistance_ = 0.001f;

  std::unique_ptr<btConvexShape> sweepShape_;
  std::unique_ptr<btCollisionObject> probeObject_;  // the sweep capsule, for overlap tests
  Vec3 builtScale_{0.0f};
  float scaledRadius_ = 0;
  float scaledHalfSegment_ = 0;
  Vec3 velocity_{0.0f};
  uint32_t flags_ = kMoverNone;
  bool grounded_ = false;
  std::vector<Hit> hitScratch_;  // lent to each move; see move()
};

}  // namespace engine
