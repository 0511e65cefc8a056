/*
 * Binds string names to the members of the camera and impulse components in the type registry. The
 * strings stand apart from the C++ names, so renaming a member leaves its registered name
 * unchanged.
 */
#include "engine/vcam/vcam.h"

namespace engine {

void registerVcamTypes(TypeRegistry& r) {
  // While a virtual camera is live, the camera stage overwrites the main camera's fieldOfView with
  // its own.
  r.component<Camera>("Camera")
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("orthographic", &Camera::orthographic)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("clearColor", &Camera::clearColor);
  r.component<VirtualCamera>("VirtualCamera")
      .field("follow", &VirtualCamera::follow)
      .field("lookAt", &VirtualCamera::lookAt)
      .field("followOffset", &VirtualCamera::followOffset)
      .field("followSpace", &VirtualCamera::followSpace)
      .field("damping", &VirtualCamera::damping)
      .field("aim", &VirtualCamera::aim)
      .field("aimDamping", &VirtualCamera::aimDamping)
      .field("lookAtOffset", &VirtualCamera::lookAtOffset)
      .field("priority", &VirtualCamera::priority)
      .field("fieldOfView", &VirtualCamera::fieldOfView);
  // The lambda picks the overload without arguments, which kicks with defaultVelocity.
  r.component<ImpulseSource>("ImpulseSource")
      .field("amplitude", &ImpulseSource::amplitude)
      .field("frequency", &ImpulseSource::frequency)
      .field("duration", &ImpulseSource::duration)
      .field("defaultVelocity", &ImpulseSource::defaultVelocity)
      .opFn("GenerateImpulse", [](ImpulseSource& s) { s.generateImpulse(); });
  // Gain multiplies the summed displacement, so 0 mutes the shake.
  r.component<ImpulseListener>("ImpulseListener").field("gain", &ImpulseListener::gain);
}

}  // namespace engine
