#pragma once
// The render service's face: meshes and primitives, materials, mesh renderers, lights, blob
// shadows, particles, static batching, the render system and its renderers. The window, the
// offscreen context and the OpenGL renderer have their own headers (window.h, gl_renderer.h).
//
// A mesh in content:
//   "mesh": "box"                                   a unit primitive: box, sphere, capsule,
//                                                   cylinder, plane, quad
//   "mesh": {"primitive": "box", "size": [2, 1, 4]} with its measures (size; radius; radius and
//           {"primitive": "capsule", "radius": 0.3, "height": 1.8}   height; width and depth...)
//   "mesh": "models/track.gltf#Ramp"                a node's mesh of a model, static
#include "engine/render/camera.h"
#include "engine/render/components.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particles.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batching.h"

namespace engine {

class TypeRegistry;

template <>
struct FieldCodec<MeshPtr> {
  static const char* typeName() { return "mesh"; }
  static void read(const Json& j, MeshPtr& out, LoadContext& ctx);
};

// Material, MeshRenderer, DirectionalLight, SkinMaterial, BlobShadow, ParticleEmitter and
// StaticBatchRoot, with their fields and operations. The Camera is the camera service's
// (registerVcamTypes).
void registerRenderTypes(TypeRegistry& registry);

// A static mesh in the renderer's form from a node of a model ("models/x.gltf#Node"); the skin, if
// any, is left out. Cached per model node. Throws ContentError.
MeshPtr meshFromModel(const std::string& reference);

}  // namespace engine
