#pragma once
// Triangle meshes as the CPU keeps them: positions, normals, colours, uvs and 32-bit indices, plus
// the optional skin (four joints and weights a vertex) and morph targets (position and normal
// deltas) of characters. The renderer keeps its own GPU copy beside the mesh and refreshes it when
// `version` moves, so editing a mesh is: change the arrays, call changed().
//
// Winding: the engine is left-handed (+x right, +y up, +z forward); a front face is
// counter-clockwise as a viewer in front of it sees it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/type_precision.hpp>

#include "engine/platform/math.h"
#include "engine/ui/color.h"
#include "engine/ui/gpu_resource.h"

namespace engine {

struct Bounds {
  Vec3 min{0.0f};
  Vec3 max{0.0f};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  // The axis-aligned box around this one after `m`.
  Bounds transformed(const Mat4& m) const;
  void encapsulate(const Vec3& p);
};

struct MorphTarget {
  std::string name;
  std::vector<Vec3> positions;  // deltas, one a vertex
  std::vector<Vec3> normals;    // deltas, one a vertex, or empty
};

class Mesh {
 public:
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<Color> colors;  // empty means white
  std::vector<Vec2> uvs;
  std::vector<uint32_t> indices;
  // Skin, for skinned meshes only.
  std::vector<glm::u16vec4> joints;
  std::vector<Vec4> weights;
  std::vector<MorphTarget> morphs;

  size_t vertexCount() const { return positions.size(); }
  size_t triangleCount() const { return indices.size() / 3; }
  const Bounds& bounds() const { return bounds_; }
  bool isSkinned() const { return !joints.empty() && joints.size() == positions.size(); }

  // Call after editing the arrays: recomputes the bounds and tells the renderer to upload again.
  void changed();
  void recalculateNormals();
  uint64_t version() const { return version_; }

  // The renderer's copy and the version it was made from.
  mutable std::unique_ptr<GpuResource> gpu;
  mutable uint64_t gpuVersion = 0;

 private:
  Bounds bounds_;
  uint64_t version_ = 1;
};

using MeshPtr = std::shared_ptr<const Mesh>;

// Primitives, centred on the origin and coloured white. They are cached per shape and size, so a
// hundred boxes of one size share one mesh.
namespace primitives {
MeshPtr box(const Vec3& size = Vec3(1.0f));
MeshPtr sphere(float radius = 0.5f, int segments = 24, int rings = 16);
// Along y, `height` from end to end including the caps.
MeshPtr capsule(float radius = 0.5f, float height = 2.0f, int segments = 20);
MeshPtr cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
// In the xz plane, facing +y.
MeshPtr plane(float width = 10.0f, float depth = 10.0f, int subdivisions = 1);
// In the xy plane, facing -z (towards a camera that looks along +z at it).
MeshPtr quad(float width = 1.0f, float height = 1.0f);

// The same, uncached, for building on.
Mesh makeBox(const Vec3& size);
Mesh makeSphere(float radius, int segments, int rings);
Mesh makeCapsule(float radius, float height, int segments);
Mesh makeCylinder(float radius, float height, int segments);
Mesh makePlane(float width, float depth, int subdivisions);
Mesh makeQuad(float width, float height);
}  // namespace primitives

// Puts every triangle's winding right against its vertex normals; generators and importers that
// are unsure of their handedness call it once.
void orientToNormals(Mesh& mesh);

}  // namespace engine
