/*
 * Makes a coarser copy of a mesh by merging vertices that share a grid cell, facing, colour and
 * uv. One pass maps each source vertex to the first with the same key, the next copies the
 * attributes of the vertices kept, and the last rewrites the triangles through the map and drops
 * those that collapse. The source's bounds must be up to date, as the grid starts at their
 * minimum.
 */
#include "engine/render/mesh_lod.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace engine {

namespace {

int quantise(float v, float steps) { return static_cast<int>(std::lround(v * steps)); }

}  // namespace

std::unique_ptr<Mesh> clusteredMesh(const Mesh& src, float cellSize) {
  auto out = std::make_unique<Mesh>();
  out->name = src.name + " clustered";
  const size_t n = src.vertexCount();
  const Vec3 lo = src.bounds().min;
  // A size of zero or less puts the whole mesh in one cell, leaving normal, colour and uv to keep
  // vertices apart.
  const float inv = cellSize > 0 ? 1.0f / cellSize : 0.0f;
  // Cell, normal direction (each axis in fifths of a half turn: about 25 degrees), colour (the
  // packed bytes: a colour seam stays where it is) and uv (to a 64th, for gradient lookups).
  using Key = std::tuple<int, int, int, int, int, int, uint32_t, int, int>;
  std::map<Key, uint32_t> cells;
  std::vector<uint32_t> remap(n);
  std::vector<size_t> kept;
  kept.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const Vec3 c = (src.positions[i] - lo) * inv;
    const Vec3 nn = i < src.normals.size() ? src.normals[i] : Vec3(0.0f);
    const uint32_t colour = i < src.colors.size() ? packRgba8(src.colors[i]) : 0xffffffffu;
    const Vec2 uv = i < src.uvs.size() ? src.uvs[i] : Vec2(0.0f);
    const Key key{static_cast<int>(std::floor(c.x)),
                  static_cast<int>(std::floor(c.y)),
                  static_cast<int>(std::floor(c.z)),
                  quantise(nn.x, 2.5f),
                  quantise(nn.y, 2.5f),
                  quantise(nn.z, 2.5f),
                  colour,
                  quantise(uv.x, 64),
                  quantise(uv.y, 64)};
    // The index offered is the slot this vertex takes if its key is new; otherwise the earlier
    // vertex's slot comes back.
    auto [it, added] = cells.try_emplace(key, static_cast<uint32_t>(kept.size()));
    if (added) kept.push_back(i);
    remap[i] = it->second;
  }

  auto copy = [&](const auto& from, auto& to) {
    // An array that doesn't match the vertex count, such as empty colours, stays empty in the
    // copy.
    if (from.size() != n) return;
    to.reserve(kept.size());
    for (size_t i : kept) to.push_back(from[i]);
  };
  copy(src.positions, out->positions);
  copy(src.normals, out->normals);
  copy(src.colors, out->colors);
  copy(src.uvs, out->uvs);
  copy(src.joints, out->joints);
  copy(src.weights, out->weights);
  // A target is added even when its arrays stay empty, so morph indices match the source.
  for (const MorphTarget& m : src.morphs) {
    MorphTarget& t = out->morphs.emplace_back();
    t.name = m.name;
    copy(m.positions, t.positions);
    copy(m.normals, t.normals);
  }
  out->indices.reserve(src.indices.size());
  for (size_t i = 0; i + 2 < src.indices.size(); i += 3) {
    const uint32_t a = remap[src.indices[i]], b = remap[src.indices[i + 1]], c = remap[src.indices[i + 2]];
    if (a == b || b == c || a == c) continue;
    out->indices.insert(out->indices.end(), {a, b, c});
  }
  out->changed();
  return out;
}

}  // namespace engine
