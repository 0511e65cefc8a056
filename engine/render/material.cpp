/*
 * Turns colour gradients from their JSON form into rows of texture pixels, and defines the
 * materials that own them. FieldCodec fills a Gradient at load, Gradient::at samples it, and
 * gradientPixels packs the samples. An empty gradient reads as white, so multiplying by it changes
 * nothing.
 */
#include "engine/render/material.h"

#include <algorithm>

#include "engine/data/registry.h"
#include "engine/render/mesh.h"

namespace engine {

Color Gradient::at(float t) const {
  if (colors.empty()) return Color::white();
  if (colors.size() == 1) return colors[0];
  t = clamp01(t) * static_cast<float>(colors.size() - 1);
  // The cap at the last pair lets t = 1 land on the final colour instead of reading past it. With
  // three colours, 0.75 becomes 1.5: halfway between colours 1 and 2.
  const size_t i = std::min(static_cast<size_t>(t), colors.size() - 2);
  return lerp(colors[i], colors[i + 1], t - static_cast<float>(i));
}

void FieldCodec<Gradient>::read(const Json& j, Gradient& out, LoadContext& ctx) {
  out.colors.clear();
  if (j.is_null()) return;
  if (!j.is_array()) ctx.fail("expected a gradient as a list of two or three colours, got " + jsonKindName(j));
  if (j.size() != 2 && j.size() != 3) ctx.fail("a gradient has two or three colours, not " + std::to_string(j.size()));
  out.colors.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    LoadContext::Step step(ctx, i);
    FieldCodec<Color>::read(j[i], out.colors[i], ctx);
  }
}

namespace {
uint32_t nextMaterialId() {
  static uint32_t next = 1;
  return next++;
}
}  // namespace

Material::Material() : id_(nextMaterialId()) {}

std::vector<uint32_t> Material::gradientPixels(int height) const {
  std::vector<uint32_t> rows(static_cast<size_t>(std::max(height, 1)));
  for (size_t y = 0; y < rows.size(); ++y) {
    // Both end colours get a row of their own: height 3 samples 0, 0.5 and 1. A height below 2
    // gives one row, the bottom colour.
    const float t = rows.size() > 1 ? static_cast<float>(y) / static_cast<float>(rows.size() - 1) : 0.0f;
    rows[y] = packRgba8(gradient.at(t));
  }
  return rows;
}

Material& Material::defaultMaterial() {
  static Material* m = [] {
    auto* made = new Material();  // lives until exit: renderers may hold its GPU copy to the end
    made->vertexColors = true;
    made->setAssetName("Default");
    return made;
  }();
  return *m;
}

void registerMaterial(TypeRegistry& r) {
  r.asset<Material>("Material")
      .field("color", &Material::color)
      .field("vertexColors", &Material::vertexColors)
      .field("gradient", &Material::gradient)
      .field("transparent", &Material::transparent)
      .field("unlit", &Material::unlit);
}

}  // namespace engine
