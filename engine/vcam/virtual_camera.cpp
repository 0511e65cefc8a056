#include "engine/vcam/virtual_camera.h"

#include <cmath>

#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/vcam/camera_system.h"

namespace engine {

namespace {
// Damping is the time to close all but this share of a gap.
constexpr float kDampingLeft = 0.01f;

// How much of a gap to close this frame. Exponential, so the result does not depend on how the
// time is cut into frames.
float dampFraction(float damping, float dt) {
  if (!(damping > 0.0f)) return 1.0f;
  if (!(dt > 0.0f)) return 0.0f;
  return 1.0f - std::pow(kDampingLeft, dt / damping);
}
}  // namespace

bool VirtualCamera::isLive() const {
  const auto* s = world().service<CameraSystem>();
  return s && s->liveCamera() == this;
}

void VirtualCamera::activated() {
  hasPrevious_ = false;
  CameraSystem::of(world()).add(*this);
}

void VirtualCamera::deactivated() {
  if (auto* s = world().service<CameraSystem>()) s->remove(*this);
}

void VirtualCamera::runExtensions(CameraStage stage, float deltaTime) {
  extensions_.clear();
  for (const auto& c : object().components())
    if (auto* e = dynamic_cast<VirtualCameraExtension*>(c.get()); e && e->isActiveAndEnabled()) extensions_.emplace_back(e);
  for (const Ref<VirtualCameraExtension>& ref : extensions_)
    if (VirtualCameraExtension* e = ref.get(); e && e->isActiveAndEnabled()) e->postPipelineStage(*this, stage, state_, deltaTime);
}

void VirtualCamera::updateState(float deltaTime) {
  Transform& self = transform();
  // Where the last update left the camera; someone moving the virtual camera by hand moves that too.
  const Vec3 previousPosition = self.position();
  const Quat previousRotation = self.rotation();
  const bool damp = hasPrevious_;

  state_.position = previousPosition;
  state_.rotation = previousRotation;
  state_.fieldOfView = fieldOfView;
  state_.hasLookAt = false;
  state_.positionCorrection = Vec3(0.0f);
  state_.rotationCorrection = Quat(1, 0, 0, 0);

  // Body.
  if (Transform* target = follow.get()) {
    const Quat frame = followSpace == FollowSpace::Target ? target->rotation() : Quat(1, 0, 0, 0);
    const Vec3 desired = target->position() + frame * followOffset;
    if (damp) {
      // Damped per axis of the follow space.
      Vec3 gap = glm::inverse(frame) * (desired - previousPosition);
      gap.x *= dampFraction(damping.x, deltaTime);
      gap.y *= dampFraction(damping.y, deltaTime);
      gap.z *= dampFraction(damping.z, deltaTime);
      state_.position = previousPosition + frame * gap;
    } else {
      state_.position = desired;
    }
  }
  runExtensions(CameraStage::Body, deltaTime);

  // Aim.
  if (Transform* target = lookAt.get()) {
    state_.hasLookAt = true;
    state_.lookAtPoint = target->position() + lookAtOffset;
    const Vec3 toTarget = state_.lookAtPoint - state_.position;
    // A camera standing on its target has nowhere to look; it keeps its rotation.
    if (aim == AimMode::LookAt && glm::dot(toTarget, toTarget) > 1e-12f) {
      const Quat desired = lookRotation(toTarget);
      state_.rotation = damp ? glm::normalize(glm::slerp(previousRotation, desired, dampFraction(aimDamping, deltaTime))) : desired;
    }
  }
  runExtensions(CameraStage::Aim, deltaTime);

  runExtensions(CameraStage::Noise, deltaTime);
  runExtensions(CameraStage::Finalize, deltaTime);

  self.setPosition(state_.position);
  self.setRotation(state_.rotation);
  hasPrevious_ = true;
}

}  // namespace engine
