#pragma once
// Virtual cameras: each describes where the real camera should be and where it should look, and
// the camera system hands the real camera (Camera::main()) to the one with the highest priority.
//
// Every frame, in the world's camera stage (after lateFrame, so targets have finished moving), each
// active virtual camera runs its pipeline on a CameraState:
//   Body (0)      position: the follow target plus the follow offset, damped per axis;
//                 without a follow target the virtual camera's own position
//   Aim (1)       rotation: towards the look-at target (plus its offset), damped; with no look-at
//                 target or AimMode::Keep, the virtual camera's own rotation
//   Noise (2)     shake; the virtual camera has none of its own, extensions (ImpulseListener) add it
//   Finalize (3)  nothing of its own; a last word for extensions
// After each stage, every enabled VirtualCameraExtension on the same object, in component order,
// may change the state. The raw result (position, rotation) is written back to the virtual
// camera's transform and is where the next frame's damping starts from; the corrections (shake)
// ride on top for one frame only, so a shake never drags the camera.
//
// The follow offset is in world space by default: a runner's character sways as it steers and the
// camera must not swing with it. FollowSpace::Target puts the offset, and the damping axes, in the
// target's own space instead.
//
// Damping is in seconds: the time the camera takes to close 99% of a gap, the same at any frame
// rate. Zero snaps. A virtual camera snaps on its first update after being activated.
#include <array>
#include <utility>
#include <vector>

#include "engine/data/field_codec.h"
#include "engine/platform/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {

enum class CameraStage : int { Body = 0, Aim = 1, Noise = 2, Finalize = 3 };

struct CameraState {
  Vec3 position{0.0f};        // raw: body, then what extensions made of it
  Quat rotation{1, 0, 0, 0};  // raw: aim, then what extensions made of it
  float fieldOfView = 60.0f;  // vertical, degrees
  bool hasLookAt = false;
  Vec3 lookAtPoint{0.0f};
  // Passing offsets (shake), applied on top of the raw values for this frame only.
  Vec3 positionCorrection{0.0f};
  Quat rotationCorrection{1, 0, 0, 0};

  Vec3 finalPosition() const { return position + positionCorrection; }
  Quat finalRotation() const { return rotation * rotationCorrection; }
};

enum class FollowSpace : uint8_t { World, Target };
enum class AimMode : uint8_t { LookAt, Keep };

template <>
struct EnumNames<FollowSpace> {
  static constexpr bool known = true;
  static constexpr std::array<std::pair<FollowSpace, const char*>, 2> names{
      {{FollowSpace::World, "World"}, {FollowSpace::Target, "Target"}}};
};
template <>
struct EnumNames<AimMode> {
  static constexpr bool known = true;
  static constexpr std::array<std::pair<AimMode, const char*>, 2> names{{{AimMode::LookAt, "LookAt"}, {AimMode::Keep, "Keep"}}};
};

class VirtualCamera;

// Hooks into the pipeline of the virtual camera on the same object.
class VirtualCameraExtension : public Component {
 public:
  // Called after each stage with the state being built, changed in place; deltaTime is the frame
  // time (zero while the game is paused).
  virtual void postPipelineStage(VirtualCamera& vcam, CameraStage stage, CameraState& state, float deltaTime) = 0;
};

class VirtualCamera : public Component {
 public:
  using Stage = CameraStage;

  Ref<Transform> follow;
  Ref<Transform> lookAt;
  Vec3 followOffset{0.0f, 0.0f, -10.0f};
  FollowSpace followSpace = FollowSpace::World;
  Vec3 damping{1.0f, 1.0f, 1.0f};  // seconds, per axis of the follow space
  AimMode aim = AimMode::LookAt;
  float aimDamping = 0.0f;  // seconds
  Vec3 lookAtOffset{0.0f};  // world space, added to the look-at target's position
  int priority = 10;        // the highest drives the camera; ties go to the latest activated
  float fieldOfView = 60.0f;

  // The state of the last update.
  const CameraState& state() const { return state_; }
  // Whether it drives the real camera.
  bool isLive() const;

  // One run of the pipeline; the camera system calls it every frame.
  void updateState(float deltaTime);

  void activated() override;
  void deactivated() override;

 private:
  void runExtensions(CameraStage stage, float deltaTime);

  CameraState state_;
  bool hasPrevious_ = false;
  // Gathered afresh for each stage, as handles: an extension may switch another off mid-pipeline.
  std::vector<Ref<VirtualCameraExtension>> extensions_;
};

}  // namespace engine
