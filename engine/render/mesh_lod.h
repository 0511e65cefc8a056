#pragma once
// Coarser forms of a mesh for when it is small on screen. A software rasteriser (and a phone's
// vertex stage) pays for every vertex and triangle of a character a hundred metres away as much as
// for one in front of the camera, though it covers a dozen pixels.
//
// Choice: vertex clustering rather than edge collapse. The mesh's box is cut into cubic cells; the
// vertices of a cell that face the same way and have the same colour become the first of them
// (its skin, uv and morph deltas kept whole, so it animates like the original), and the triangles
// that collapse vanish. No vertex moves further than a cell's diagonal, but a limb thinner than a
// cell collapses to nothing: at half a pixel a distant enemy's legs went missing, so the render
// system picks a form only once its cells are under a quarter of a pixel, where screenshots of
// level 10 match the full meshes pixel for pixel. It is made once, in n log n.
#include <memory>

#include "engine/render/mesh.h"

namespace engine {

// The clustered form with cells of `cellSize` (mesh units). Flat facets keep their own vertices:
// vertices merge only when their normals are within a few tens of degrees.
std::unique_ptr<Mesh> clusteredMesh(const Mesh& source, float cellSize);

}  // namespace engine
