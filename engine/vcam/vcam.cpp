#include "engine/vcam/vcam.h"

#include <stdexcept>
#include <string>

namespace engine {

void registerVcamTypes(TypeRegistry& r) {
  if (r.find<VirtualCamera>()) return;
  // Registering over a name frees the other type's entry while lookups by type still point at it,
  // so a clash must stop here rather than corrupt the registry.
  for (const char* name : {"Camera", "VirtualCamera", "ImpulseSource", "ImpulseListener"})
    if (r.find(name))
      throw std::logic_error(std::string("registerVcamTypes: the type name \"") + name +
                             "\" is already registered for another type; register the camera types first");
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
  r.component<ImpulseSource>("ImpulseSource")
      .field("amplitude", &ImpulseSource::amplitude)
      .field("frequency", &ImpulseSource::frequency)
      .field("duration", &ImpulseSource::duration)
      .field("defaultVelocity", &ImpulseSource::defaultVelocity)
      .opFn("GenerateImpulse", [](ImpulseSource& s) { s.generateImpulse(); });
  r.component<ImpulseListener>("ImpulseListener").field("gain", &ImpulseListener::gain);
}

}  // namespace engine
