/*
 * Bakes mesh renderers into world-space meshes, one per material, and hands them to the render
 * system as batches tied to a root object. Both combine calls first gather renderers, one by
 * walking the tree below the root and the other from a given list, and then share the same merge.
 * The merge groups by material, copies the vertices and indices, registers the batch and last
 * writes its id into the renderers. Because transforms are read once, they must be final before
 * combining.
 */
#include "engine/render/static_batching.h"

#include <map>

#include "engine/render/render_system.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace engine {

namespace {

// A non-static object adds nothing itself, but its children are still visited, so a static piece
// under a moving parent is baked where it stands now.
void collectStatic(SceneObject& o, std::vector<MeshRenderer*>& out) {
  if (o.isStatic()) o.getComponents<MeshRenderer>(out);
  for (Transform* child : o.transform().children()) collectStatic(child->object(), out);
}

int merge(const std::vector<MeshRenderer*>& renderers, SceneObject& root) {
  // Per material, in the order met, so the result does not depend on pointer values.
  std::vector<Material*> order;
  std::map<Material*, std::vector<MeshRenderer*>> groups;
  for (MeshRenderer* r : renderers) {
    // Skipping renderers already in a batch lets combine run again on the same root and pick up
    // only the new ones.
    if (!r->mesh || r->mesh->isSkinned() || r->isBatched() || r->mesh->indices.empty()) continue;
    // Renderers without a material join the group of the default one.
    Material* m = r->material() ? r->material() : &Material::defaultMaterial();
    auto& g = groups[m];
    if (g.empty()) order.push_back(m);
    g.push_back(r);
  }
  RenderSystem& system = RenderSystem::of(root.world());
  int made = 0;
  for (Material* material : order) {
    const auto& members = groups[material];
    auto batch = std::make_unique<StaticBatch>();
    batch->material = material;
    batch->root = Ref<SceneObject>(&root);
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "static batch " + material->assetName();
    size_t vertices = 0, indices = 0;
    for (MeshRenderer* r : members) {
      vertices += r->mesh->vertexCount();
      indices += r->mesh->indices.size();
    }
    mesh->positions.reserve(vertices);
    mesh->normals.reserve(vertices);
    mesh->colors.reserve(vertices);
    mesh->uvs.reserve(vertices);
    mesh->indices.reserve(indices);
    for (MeshRenderer* r : members) {
      const Mesh& src = *r->mesh;
      const Mat4& m = r->transform().localToWorld();
      // The inverse transpose keeps normals perpendicular under uneven scale: a scale of (2, 1, 1)
      // multiplies them by (0.5, 1, 1) before they are normalized.
      const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
      const auto base = static_cast<uint32_t>(mesh->positions.size());
      for (size_t i = 0; i < src.vertexCount(); ++i) {
        mesh->positions.push_back(Vec3(m * Vec4(src.positions[i], 1.0f)));
        const Vec3 n = i < src.normals.size() ? normalMatrix * src.normals[i] : Vec3(0, 1, 0);
        mesh->normals.push_back(glm::length(n) > 0 ? glm::normalize(n) : Vec3(0, 1, 0));
        mesh->colors.push_back(i < src.colors.size() ? src.colors[i] : Color::white());
        mesh->uvs.push_back(i < src.uvs.size() ? src.uvs[i] : Vec2(0.0f));
      }
      // A mirroring scale turns the winding over; put it back.
      const bool mirrored = glm::determinant(glm::mat3(m)) < 0;
      StaticBatch::Member member;
      member.renderer = Ref<MeshRenderer>(r);
      member.firstIndex = static_cast<uint32_t>(mesh->indices.size());
      member.indexCount = static_cast<uint32_t>(src.indices.size());
      member.bounds = src.bounds().transformed(m);
      // With base 24, the triangle 0, 1, 2 becomes 24, 25, 26, or 24, 26, 25 when mirrored.
      for (size_t i = 0; i + 2 < src.indices.size(); i += 3) {
        mesh->indices.push_back(base + src.indices[i]);
        mesh->indices.push_back(base + src.indices[mirrored ? i + 2 : i + 1]);
        mesh->indices.push_back(base + src.indices[mirrored ? i + 1 : i + 2]);
      }
      batch->members.push_back(member);
    }
    mesh->changed();
    batch->mesh = std::move(mesh);
    const uint32_t id = system.addBatch(std::move(batch));
    // The batch has been moved away by now, so this walks the group's own list.
    for (MeshRenderer* r : members) r->batch_ = id;
    ++made;
  }
  return made;
}

}  // namespace

int StaticBatching::combine(SceneObject& root) {
  std::vector<MeshRenderer*> found;
  collectStatic(root, found);
  return merge(found, root);
}

// Takes only the listed objects, not their children, and skips null entries.
int StaticBatching::combine(const std::vector<SceneObject*>& objects, SceneObject& root) {
  std::vector<MeshRenderer*> found;
  for (SceneObject* o : objects) {
    if (!o) continue;
    o->setStatic(true);
    o->getComponents<MeshRenderer>(found);
  }
  return merge(found, root);
}

int StaticBatching::release(SceneObject& root) { return RenderSystem::of(root.world()).removeBatches(root); }

void StaticBatchRoot::firstFrame() { StaticBatching::combine(object()); }

}  // namespace engine
