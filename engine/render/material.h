#pragma once
// How a surface looks: a data asset (content/assets/*.json, "type": "Material").
//   {"type": "Material", "color": "#ffcc33", "vertexColors": false, "transparent": false,
//    "unlit": false, "gradient": ["#8fd3ff", "#ffffff"]}
// `gradient` is for backdrops: two or three colours from the bottom of the mesh's uv space (v = 0)
// to the top, multiplied by `color`. Transparent materials blend and are drawn after the opaque
// ones, back to front.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/data/asset.h"
#include "engine/ui/color.h"
#include "engine/ui/gpu_resource.h"

namespace engine {

class TypeRegistry;

// Two or three colours, bottom to top.
struct Gradient {
  std::vector<Color> colors;
  bool empty() const { return colors.empty(); }
  Color at(float t) const;
};

template <>
struct FieldCodec<Gradient> {
  static const char* typeName() { return "gradient"; }
  static void read(const Json& j, Gradient& out, LoadContext& ctx);
};

class Material : public Asset {
 public:
  Material();
  Color color = Color::white();
  bool vertexColors = false;
  Gradient gradient;
  bool transparent = false;
  bool unlit = false;

  // Small and stable for the life of the process: the renderer sorts by it to keep state changes
  // few.
  uint32_t id() const { return id_; }
  // Rows of the gradient texture, RGBA8, bottom row first (for the renderer; kept here so it can be
  // checked without a GPU).
  std::vector<uint32_t> gradientPixels(int height) const;
  // Bumped by setters that change what the GPU holds for this material.
  uint64_t version() const { return version_; }
  void changed() { ++version_; }

  // The default material: white, lit, vertex colours on.
  static Material& defaultMaterial();

  mutable std::unique_ptr<GpuResource> gpu;
  mutable uint64_t gpuVersion = 0;

 private:
  uint32_t id_;
  uint64_t version_ = 1;
};

void registerMaterial(TypeRegistry& r);

}  // namespace engine
