#include "engine/render/components.h"

#include "engine/render/render_system.h"
#include "engine/scene/scene_object.h"

namespace engine {

void MeshRenderer::setMaterial(Material* material) {
  material_ = material;
  // The batch baked the old material in; from now on this renderer draws on its own.
  batch_ = 0;
}

void MeshRenderer::activated() { RenderSystem::of(world()).add(*this); }
void MeshRenderer::deactivated() { RenderSystem::of(world()).remove(*this); }
void DirectionalLight::activated() { RenderSystem::of(world()).add(*this); }
void DirectionalLight::deactivated() { RenderSystem::of(world()).remove(*this); }
void BlobShadow::activated() { RenderSystem::of(world()).add(*this); }
void BlobShadow::deactivated() { RenderSystem::of(world()).remove(*this); }

namespace {
BlobShadow::GroundProbe& probe() {
  static BlobShadow::GroundProbe p;
  return p;
}
}  // namespace

void BlobShadow::setGroundProbe(GroundProbe p) { probe() = std::move(p); }
const BlobShadow::GroundProbe& BlobShadow::groundProbe() { return probe(); }

}  // namespace engine
