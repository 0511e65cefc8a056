/*
 * Builds primitive meshes and keeps bounds, normals and winding in step with the vertex arrays. A
 * make function fills the arrays and passes the mesh to finish(), which settles the winding from
 * the normals and then calls changed(). The lower-case shape functions put a cache in front, keyed
 * by text that carries the parameters; on a miss the mesh is made from that text. Code that edits
 * a mesh's arrays itself must call changed() afterwards.
 */
#include "engine/render/mesh.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace engine {

Bounds Bounds::transformed(const Mat4& m) const {
  // Centre and extents transform without visiting the eight corners.
  const Vec3 c = Vec3(m * Vec4(center(), 1.0f));
  const Vec3 e = extents();
  Vec3 out(0.0f);
  // The absolute matrix entries add up the furthest reach along each axis. A quarter turn about z
  // takes extents (2, 1, 1) to (1, 2, 1). The w component is dropped, so the matrix must be
  // affine.
  for (int i = 0; i < 3; ++i) out[i] = std::fabs(m[0][i]) * e.x + std::fabs(m[1][i]) * e.y + std::fabs(m[2][i]) * e.z;
  return {c - out, c + out};
}

void Bounds::encapsulate(const Vec3& p) {
  min = glm::min(min, p);
  max = glm::max(max, p);
}

void Mesh::changed() {
  if (positions.empty()) {
    bounds_ = {};
  } else {
    // Starting from the first vertex rather than from zero keeps the origin out of the box of a
    // mesh that lies away from it.
    bounds_ = {positions[0], positions[0]};
    for (const Vec3& p : positions) bounds_.encapsulate(p);
  }
  ++version_;
}

// Adds up face normals at shared vertices, then normalises. The cross product is left unscaled, so
// a larger triangle pulls harder on the result. Vertices split along an edge stay separate and
// keep that edge hard. The version doesn't move here: call changed() afterwards.
void Mesh::recalculateNormals() {
  normals.assign(positions.size(), Vec3(0.0f));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // Left-handed: counter-clockwise on screen is clockwise in glm's right-handed cross product.
    const Vec3 n = glm::cross(positions[c] - positions[a], positions[b] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (Vec3& n : normals) {
    const float len = glm::length(n);
    // Vertices that no triangle uses, or whose faces cancel out, have no direction; they get +y
    // rather than a division by zero.
    n = len > 1e-12f ? n / len : Vec3(0, 1, 0);
  }
}

void orientToNormals(Mesh& mesh) {
  if (mesh.normals.size() != mesh.positions.size()) return;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    uint32_t& a = mesh.indices[i];
    uint32_t& b = mesh.indices[i + 1];
    uint32_t& c = mesh.indices[i + 2];
    const Vec3 face = glm::cross(mesh.positions[c] - mesh.positions[a], mesh.positions[b] - mesh.positions[a]);
    const Vec3 n = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    // Exchanging two corners reverses the winding. A zero product, as from a triangle without
    // area, leaves the order alone.
    if (glm::dot(face, n) < 0) std::swap(b, c);
  }
}

namespace primitives {

namespace {

void addVertex(Mesh& m, const Vec3& p, const Vec3& n, const Vec2& uv) {
  m.positions.push_back(p);
  m.normals.push_back(n);
  m.uvs.push_back(uv);
}

// One flat face: centre, outward normal, half extents along the viewer's right and up.
void addFace(Mesh& m, const Vec3& c, const Vec3& n, const Vec3& right, const Vec3& up) {
  const auto base = static_cast<uint32_t>(m.positions.size());
  addVertex(m, c - right - up, n, {0, 0});
  addVertex(m, c + right - up, n, {1, 0});
  addVertex(m, c + right + up, n, {1, 1});
  addVertex(m, c - right + up, n, {0, 1});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// A grid of rings × segments vertices from a profile (radius and height by ring), closed by the
// caller's caps; shared by the sphere, capsule and cylinder sides.
void addLathe(Mesh& m, const std::vector<Vec2>& profile, const std::vector<Vec2>& profileNormals, int segments, float vStart, float vEnd) {
  const auto base = static_cast<uint32_t>(m.positions.size());
  const int rings = static_cast<int>(profile.size());
  for (int r = 0; r < rings; ++r) {
    // Runs one past the last segment: the seam has two vertices at the same place, with u = 0 and
    // u = 1, so the texture doesn't run backwards across the final strip.
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
      const float ca = std::cos(a), sa = std::sin(a);
      const Vec3 p(profile[r].x * ca, profile[r].y, profile[r].x * sa);
      const Vec3 n = glm::normalize(Vec3(profileNormals[r].x * ca, profileNormals[r].y, profileNormals[r].x * sa));
      const float v = rings > 1 ? vStart + (vEnd - vStart) * static_cast<float>(r) / static_cast<float>(rings - 1) : vStart;
      addVertex(m, p, n, {static_cast<float>(s) / static_cast<float>(segments), v});
    }
  }
  const uint32_t stride = static_cast<uint32_t>(segments) + 1;
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const uint32_t i0 = base + static_cast<uint32_t>(r) * stride + static_cast<uint32_t>(s);
      const uint32_t i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
      for (uint32_t i : {i0, i2, i1, i1, i2, i3}) m.indices.push_back(i);
    }
}

// The disc has its own rim vertices, since those of a side wall carry sideways normals and would
// round off the edge. Both facings get the same index order here; finish() turns the triangles
// that disagree with n.
void addDisc(Mesh& m, float radius, float y, bool up, int segments) {
  const auto centre = static_cast<uint32_t>(m.positions.size());
  const Vec3 n(0, up ? 1.0f : -1.0f, 0);
  addVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
  for (int s = 0; s <= segments; ++s) {
    const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
    addVertex(m, {radius * std::cos(a), y, radius * std::sin(a)}, n, {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (int s = 0; s < segments; ++s)
    for (uint32_t i : {centre, centre + 1 + static_cast<uint32_t>(s), centre + 2 + static_cast<uint32_t>(s)}) m.indices.push_back(i);
}

Mesh finish(Mesh m, std::string name) {
  m.name = std::move(name);
  orientToNormals(m);
  m.changed();
  return m;
}

// Makes a mesh on the first request for a key and hands out the same one after that. The map keeps
// its own reference and drops none, so a cached mesh outlives its users. `make` is a plain
// function pointer and can't capture the parameters, which is why it gets the key to read them
// from.
MeshPtr cached(const std::string& key, Mesh (*make)(const std::string&)) {
  static std::map<std::string, MeshPtr> cache;
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, std::make_shared<const Mesh>(make(key))).first;
  return it->second;
}

std::string keyOf(const char* shape, std::initializer_list<float> values) {
  // The same text a stream with precision 9 writes, without a stream: every primitive a scene
  // names comes through here, and a stream's set-up was most of a mesh field's read.
  std::string key = shape;
  char buf[32];
  // Nine significant digits bring a float back exactly, so valuesOf() recovers what was passed in.
  // Box (1, 2, 0.5) becomes "box 1 2 0.5".
  for (float v : values) {
    const int n = std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(v));
    key.append(buf, static_cast<size_t>(n));
  }
  return key;
}

std::vector<float> valuesOf(const std::string& key) {
  std::istringstream s(key);
  std::string shape;
  s >> shape;
  std::vector<float> v;
  for (float f; s >> f;) v.push_back(f);
  return v;
}

}  // namespace

// Four vertices a side, 24 in all: sharing corners between sides would blend their normals.
Mesh makeBox(const Vec3& size) {
  Mesh m;
  const Vec3 h = size * 0.5f;
  const Vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  // right = cross(normal, up) as a left-handed viewer facing the side sees it
  addFace(m, {0, 0, -h.z}, -Z, X * h.x, Y * h.y);
  addFace(m, {0, 0, h.z}, Z, -X * h.x, Y * h.y);
  addFace(m, {h.x, 0, 0}, X, Z * h.z, Y * h.y);
  addFace(m, {-h.x, 0, 0}, -X, -Z * h.z, Y * h.y);
  addFace(m, {0, h.y, 0}, Y, X * h.x, Z * h.z);
  addFace(m, {0, -h.y, 0}, -Y, X * h.x, -Z * h.z);
  return finish(std::move(m), "box");
}

Mesh makeSphere(float radius, int segments, int rings) {
  Mesh m;
  std::vector<Vec2> profile, normals;
  for (int r = 0; r <= rings; ++r) {
    // Latitude from -90 to 90 degrees. Both poles are whole rings of radius about 0, so one
    // triangle of each quad there has no area.
    const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings) - kPi * 0.5f;
    profile.emplace_back(radius * std::cos(phi), radius * std::sin(phi));
    normals.emplace_back(std::cos(phi), std::sin(phi));
  }
  addLathe(m, profile, normals, segments, 0, 1);
  return finish(std::move(m), "sphere");
}

Mesh makeCapsule(float radius, float height, int segments) {
  Mesh m;
  // Half the straight part: height 2 with radius 0.5 gives 0.5. When the height is less than two
  // radii it is 0 and the shape is a sphere, taller than the height asked for.
  const float half = std::max(height * 0.5f - radius, 0.0f);
  const int capRings = std::max(segments / 4, 2);
  std::vector<Vec2> profile, normals;
  for (int r = 0; r <= capRings; ++r) {
    const float phi = -kPi * 0.5f + kPi * 0.5f * static_cast<float>(r) / static_cast<float>(capRings);
    profile.emplace_back(radius * std::cos(phi), -half + radius * std::sin(phi));
    normals.emplace_back(std::cos(phi), std::sin(phi));
  }
  // The second cap begins with another equator ring, at +half instead of -half; the strip
  // addLathe() puts between the two is the straight side.
  for (int r = 0; r <= capRings; ++r) {
    const float phi = kPi * 0.5f * static_cast<float>(r) / static_cast<float>(capRings);
    profile.emplace_back(radius * std::cos(phi), half + radius * std::sin(phi));
    normals.emplace_back(std::cos(phi), std::sin(phi));
  }
  addLathe(m, profile, normals, segments, 0, 1);
  return finish(std::move(m), "capsule");
}

Mesh makeCylinder(float radius, float height, int segments) {
  Mesh m;
  const float h = height * 0.5f;
  addLathe(m, {{radius, -h}, {radius, h}}, {{1, 0}, {1, 0}}, segments, 0, 1);
  addDisc(m, radius, h, true, segments);
  addDisc(m, radius, -h, false, segments);
  return finish(std::move(m), "cylinder");
}

Mesh makePlane(float width, float depth, int subdivisions) {
  Mesh m;
  // At least one cell a side, since n divides below. Two give 9 vertices and 8 triangles.
  const int n = std::max(subdivisions, 1);
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(n), v = static_cast<float>(z) / static_cast<float>(n);
      addVertex(m, {(u - 0.5f) * width, 0, (v - 0.5f) * depth}, {0, 1, 0}, {u, v});
    }
  const auto stride = static_cast<uint32_t>(n + 1);
  for (uint32_t z = 0; z < static_cast<uint32_t>(n); ++z)
    for (uint32_t x = 0; x < static_cast<uint32_t>(n); ++x) {
      const uint32_t i0 = z * stride + x, i1 = i0 + 1, i2 = i0 + stride, i3 = i2 + 1;
      for (uint32_t i : {i0, i2, i1, i1, i2, i3}) m.indices.push_back(i);
    }
  return finish(std::move(m), "plane");
}

Mesh makeQuad(float width, float height) {
  Mesh m;
  addFace(m, {0, 0, 0}, {0, 0, -1}, {width * 0.5f, 0, 0}, {0, height * 0.5f, 0});
  return finish(std::move(m), "quad");
}

// The lambda parses the size back out of the key in the order it was written here, so the two
// lists must change together. The other shapes work the same way, with counts passed as floats and
// cast back.
MeshPtr box(const Vec3& size) {
  return cached(keyOf("box", {size.x, size.y, size.z}), [](const std::string& k) {
    auto v = valuesOf(k);
    return makeBox({v[0], v[1], v[2]});
  });
}
MeshPtr sphere(float radius, int segments, int rings) {
  return cached(keyOf("sphere", {radius, float(segments), float(rings)}), [](const std::string& k) {
    auto v = valuesOf(k);
    return makeSphere(v[0], int(v[1]), int(v[2]));
  });
}
MeshPtr capsule(float radius, float height, int segments) {
  return cached(keyOf("capsule", {radius, height, float(segments)}), [](const std::string& k) {
    auto v = valuesOf(k);
    return makeCapsule(v[0], v[1], int(v[2]));
  });
}
MeshPtr cylinder(float radius, float height, int segments) {
  return cached(keyOf("cylinder", {radius, height, float(segments)}), [](const std::string& k) {
    auto v = valuesOf(k);
    return makeCylinder(v[0], v[1], int(v[2]));
  });
}
MeshPtr plane(float width, float depth, int subdivisions) {
  return cached(keyOf("plane", {width, depth, float(subdivisions)}), [](const std::string& k) {
    auto v = valuesOf(k);
    return makePlane(v[0], v[1], int(v[2]));
  });
}
MeshPtr quad(float width, float height) {
  return cached(keyOf("quad", {width, height}), [](const std::string& k) {
    auto v = valuesOf(k);
    return makeQuad(v[0], v[1]);
  });
}

}  // namespace primitives

}  // namespace engine
