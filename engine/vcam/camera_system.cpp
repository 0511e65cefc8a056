/*
 * The camera stage drops finished impulses, updates the virtual cameras, then picks the live one
 * and copies its state onto the world's main camera. Virtual cameras are held as Refs and tested
 * before use, so an empty one is skipped. Impulses are timed by the world's exact game time, while
 * the virtual cameras advance by its frame time.
 */
#include "engine/vcam/camera_system.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_object.h"
#include "engine/vcam/camera.h"
#include "engine/vcam/virtual_camera.h"

namespace engine {

// With frequency 12 and duration 0.4, at t = 0.1 the wave is sin(2.4 pi), about 0.95, and the fade
// is 0.75 squared, giving about 0.53 of the velocity.
Vec3 CameraImpulse::displacementAt(double time) const {
  const double t = time - startTime;
  if (!(duration > 0.0f) || t <= 0.0 || t >= duration) return Vec3(0.0f);
  const float left = 1.0f - static_cast<float>(t / duration);
  const float wave = static_cast<float>(std::sin(2.0 * kPi * double(frequency) * t));
  return velocity * (wave * left * left);
}

CameraSystem::CameraSystem(World& world) : world_(world) {
  vcams_.reserve(8);
  impulses_.reserve(16);
}

CameraSystem& CameraSystem::of(World& world) {
  if (auto* s = world.service<CameraSystem>()) return *s;
  return world.addService<CameraSystem>(world);
}

void CameraSystem::setScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
}

Camera* CameraSystem::mainCamera() const {
  Camera* first = nullptr;
  for (Camera* c : Camera::all()) {
    if (&c->world() != &world_) continue;
    if (c->object().compareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

void CameraSystem::add(VirtualCamera& vcam) {
  // Removing first keeps a camera from being listed twice; one added again moves to the end, where
  // it wins priority ties.
  remove(vcam);
  vcams_.emplace_back(&vcam);
}

void CameraSystem::remove(VirtualCamera& vcam) {
  const Ref<VirtualCamera> ref(&vcam);
  vcams_.erase(std::remove(vcams_.begin(), vcams_.end(), ref), vcams_.end());
  if (live_ == ref) live_.reset();
}

void CameraSystem::addImpulse(const CameraImpulse& impulse) {
  if (!(impulse.duration > 0.0f)) return;
  impulses_.push_back(impulse);
}

Vec3 CameraSystem::impulseDisplacement() const {
  const double now = world_.clock().gameTimeExact();
  Vec3 sum(0.0f);
  for (const CameraImpulse& i : impulses_) sum += i.displacementAt(now);
  return sum;
}

void CameraSystem::cameraStage() {
  const double now = world_.clock().gameTimeExact();
  impulses_.erase(
      std::remove_if(impulses_.begin(), impulses_.end(), [now](const CameraImpulse& i) { return now - i.startTime >= double(i.duration); }),
      impulses_.end());

  const float dt = world_.clock().frameTime();
  // By index: a pipeline callback may activate or deactivate virtual cameras.
  for (size_t i = 0; i < vcams_.size(); ++i) {
    // A copy, not a reference: a callback that adds a camera can reallocate the vector.
    const Ref<VirtualCamera> ref = vcams_[i];
    if (VirtualCamera* v = ref.get()) v->updateState(dt);
  }

  VirtualCamera* live = nullptr;
  for (const Ref<VirtualCamera>& ref : vcams_) {
    VirtualCamera* v = ref.get();
    // With >=, the later of two equal priorities wins, so the most recently activated camera takes
    // over.
    if (v && (!live || v->priority >= live->priority)) live = v;
  }
  live_ = live;
  // With nothing live, the real camera keeps its last pose and field of view.
  if (!live) return;
  if (Camera* camera = mainCamera()) {
    const CameraState& s = live->state();
    camera->transform().setPosition(s.finalPosition());
    camera->transform().setRotation(s.finalRotation());
    camera->fieldOfView = s.fieldOfView;
  }
}

void CameraSystem::shutdown() {
  vcams_.clear();
  live_.reset();
  impulses_.clear();
}

}  // namespace engine
