/*
 * Stamps a source's settings with the current game time as an impulse, and adds the summed
 * displacement to a virtual camera's position correction.
 */
#include "engine/vcam/impulse.h"

#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/vcam/camera_system.h"

namespace engine {

void ImpulseSource::generateImpulse(const Vec3& velocity) {
  CameraImpulse i;
  i.startTime = world().clock().gameTimeExact();
  i.velocity = velocity * amplitude;
  i.frequency = frequency;
  i.duration = duration;
  i.origin = transform().position();
  CameraSystem::of(world()).addImpulse(i);
}

void ImpulseListener::postPipelineStage(VirtualCamera&, CameraStage stage, CameraState& state, float) {
  if (stage != CameraStage::Noise) return;
  // Looks the service up without creating it, as of() would.
  if (const auto* s = world().service<CameraSystem>()) state.positionCorrection += s->impulseDisplacement() * gain;
}

}  // namespace engine
