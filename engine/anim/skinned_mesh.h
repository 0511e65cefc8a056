#pragma once
// Skinned meshes: vertices bound to up to four bones each, and blend shapes (morph targets) that
// add weighted position and normal deltas before skinning. The CPU path here is the reference; a
// GPU path uploads jointMatrices() and the blend-shape weights instead and must match it.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/skeleton.h"
#include "engine/data/field_codec.h"
#include "engine/scene/component.h"

namespace engine {

class Model;
class TypeRegistry;

struct BlendShape {
  std::string name;
  std::vector<Vec3> positionDeltas;  // one per vertex
  std::vector<Vec3> normalDeltas;    // one per vertex, or none
  float defaultWeight = 0;           // 0..100
};

// A run of indices drawn with one material.
struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  int material = -1;  // the model's material index, -1 for none
};

struct SkinnedMesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;                    // one per vertex, or none
  std::vector<Vec4> colors;                     // one per vertex, or none
  std::vector<Vec2> uvs;                        // one per vertex, or none
  std::vector<uint32_t> indices;                // triangles
  std::vector<std::array<uint16_t, 4>> joints;  // one per vertex, or none for a mesh without a skin
  std::vector<Vec4> weights;                    // parallel to joints
  std::vector<BlendShape> blendShapes;
  std::vector<SubMesh> subMeshes;

  int vertexCount() const { return static_cast<int>(positions.size()); }
  // What is wrong with the arrays (sizes that disagree, indices or joints out of range), or empty.
  // A negative jointCount skips the joint check.
  std::string problem(int jointCount = -1) const;
};

// A configured mesh: {"mesh": "models/hero.gltf#Body"} names a node of a model that has a mesh
// (and usually a skin); without "#Node" the model's first node with a mesh.
struct ModelMeshRef {
  std::shared_ptr<const Model> model;
  int node = -1;
  explicit operator bool() const { return model != nullptr; }
};

template <>
struct FieldCodec<ModelMeshRef> {
  static const char* typeName() { return "model mesh reference"; }
  static void read(const Json& j, ModelMeshRef& out, LoadContext& ctx);
};

class SkinnedMeshRenderer : public Component {
 public:
  // Configured: where the mesh comes from, and below which object its bones are found by name
  // (by default the object of the nearest Animator at or above this one, else the parent).
  ModelMeshRef mesh;
  Ref<Transform> rootBone;

  void setMesh(std::shared_ptr<const SkinnedMesh> shared);  // blend-shape weights start at their defaults
  const SkinnedMesh* sharedMesh() const { return mesh_.get(); }

  // The transforms the mesh follows, one per bone of the skeleton. A bone that is gone holds its
  // vertices where the bind pose had them.
  void setSkin(std::shared_ptr<const Skeleton> skeleton, std::vector<Ref<Transform>> bones);
  // The same, finding each bone by name below `root`; returns how many were not found.
  int bindBones(std::shared_ptr<const Skeleton> skeleton, Transform& root);
  const Skeleton* skeleton() const { return skeleton_.get(); }
  const std::vector<Ref<Transform>>& bones() const { return bones_; }

  int blendShapeCount() const { return static_cast<int>(weights_.size()); }
  // Weights run from 0 (the base mesh) to 100 (the full delta) and are clamped to that. An index
  // out of range is reported and ignored.
  void setBlendShapeWeight(int index, float weight);
  float blendShapeWeight(int index) const;
  int blendShapeIndex(std::string_view name) const;  // -1 when missing

  // Per bone: from mesh space in the bind pose to this object's local space now.
  void jointMatrices(std::vector<Mat4>& out) const;
  // Deformed vertices in this object's local space: blend shapes first, then skinning. Sizes the
  // outputs to the mesh; allocates only when they grow.
  void skin(std::vector<Vec3>& outPositions, std::vector<Vec3>& outNormals);

  void created() override;

 private:
  std::shared_ptr<const SkinnedMesh> mesh_;
  std::shared_ptr<const Skeleton> skeleton_;
  std::vector<Ref<Transform>> bones_;
  std::vector<float> weights_;
  std::vector<Mat4> jointScratch_;
  std::vector<glm::mat3> normalScratch_;
};

void registerSkinnedMeshRenderer(TypeRegistry& r);

}  // namespace engine
