#pragma once
// The virtual camera service's face: the real camera and its projection, virtual cameras with
// their pipeline and extensions, camera shake, and the camera system that runs them in the world's
// camera stage.
//
// Wiring, once per program: the window or renderer keeps CameraSystem::of(world).setScreenSize
// up to date, and the renderer draws with Camera::main()'s view and projection matrices.
#include "engine/data/registry.h"
#include "engine/vcam/camera.h"
#include "engine/vcam/camera_system.h"
#include "engine/vcam/impulse.h"
#include "engine/vcam/virtual_camera.h"

namespace engine {

// Camera, VirtualCamera, ImpulseSource (with the operation "GenerateImpulse") and ImpulseListener
// with their configured fields. The game registers its own extensions as plain components: the
// extension base has no fields to inherit.
void registerVcamTypes(TypeRegistry& registry);

}  // namespace engine
