// The one place tinygltf is compiled. Images are not decoded: animation and skinning need none,
// and leaving stb out here means no stb implementation is defined in this library, so the
// renderer can define the ones it needs without a clash.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <glm/gtx/matrix_decompose.hpp>

#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/anim/model.h"
#include "engine/data/content_error.h"
#include "engine/platform/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// --- file access ----------------------------------------------------------------------------------

// Buffers named by a model are read from its own folder and below, never from elsewhere: a URI
// such as "../../secret" or "/etc/passwd" is refused rather than followed.
struct Confinement {
  fs::path base;  // absolute and normal; empty allows no files at all
  bool allows(const std::string& path) const {
    if (base.empty()) return false;
    // Normalizing first folds away any ".." in the middle of the path, so the comparison sees
    // where it really leads. With base "/game/models", "/game/models/../secret.bin" becomes
    // "/game/secret.bin", whose relative form "../secret.bin" starts with ".." and is refused,
    // while "/game/models/sub/a.bin" gives "sub/a.bin" and passes.
    const fs::path p = fs::path(path).lexically_normal();
    if (!p.is_absolute()) return false;
    const fs::path rel = p.lexically_relative(base);
    // The relative path is empty when the two have no common root, such as different drives on
    // Windows, and that counts as outside.
    return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
  }
};

// The user pointer is the Confinement that load() registers with the callbacks, so it has to stay
// alive for as long as the loader runs.
bool fileExists(const std::string& path, void* user) {
  // A path outside the folder "exists", so that reading it fails with the reason instead of a
  // puzzling "not found". Relative paths are tinygltf's second guess in the working directory.
  if (!static_cast<Confinement*>(user)->allows(path)) return fs::path(path).is_absolute();
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// Paths pass through unchanged, so "~" or a variable in a URI stays literal text and the path that
// is checked is the path that is opened.
std::string expandPath(const std::string& path, void*) { return path; }

// Messages are appended to err, which load() trims and puts into the ContentError it throws. The
// folder test is repeated here because fileExists answers true for absolute paths outside the
// folder.
bool readWholeFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  if (!static_cast<Confinement*>(user)->allows(path)) {
    if (err) *err += "refused to read \"" + path + "\": a model reads buffers from its own folder only\n";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (err) *err += "cannot open \"" + path + "\"\n";
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Fills the writer's place in the callback set that load() hands to tinygltf.
bool refuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "models are never written\n";
  return false;
}

// Keeps the image's description and skips its pixels.
bool skipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) { return true; }

// --- accessors ------------------------------------------------------------------------------------

class Reader {
 public:
  // Both arguments are held by reference, so the parsed model and the file name must outlive the
  // Reader. build() keeps one Reader for the length of its own call, within the lifetime of both.
  Reader(const tinygltf::Model& g, const std::string& file) : g_(g), file_(file) {}

  // The pointer is a path into the glTF JSON, such as "/meshes/0/primitives/1/mode", so that an
  // author can find the faulty element. It does not return, which lets callers go on as if their
  // check had passed.
  [[noreturn]] void fail(const std::string& pointer, const std::string& problem) const { throw ContentError(file_, pointer, problem); }

  // Reads an accessor as floats, `components` per element (0: whatever it has; the count is
  // returned), converting normalized integers.
  int floats(int index, int components, std::vector<float>& out, const std::string& where) const {
    const tinygltf::Accessor& a = accessor(index, where);
    // Callers that pass 0 for components depend on this value being returned: COLOR_0 may hold 3
    // or 4 components, and the caller needs the number to step through the flat array.
    const int n = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    if (components && n != components)
      fail(where,
           "accessor " + std::to_string(index) + " has " + std::to_string(n) + " components, expected " + std::to_string(components));
    // Unnormalized unsigned bytes and shorts pass at face value, 200 becoming 200.0. Other integer
    // types need the normalized flag to get beyond this check.
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && !a.normalized && a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT)
      fail(where, "accessor " + std::to_string(index) + " holds integers where numbers from 0 to 1 or floats belong");
    if (a.type == TINYGLTF_TYPE_MAT4 && a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)
      fail(where, "accessor " + std::to_string(index) + ": matrices must be floats");
    // The zero fill is part of the result: glTF defines an accessor without a buffer view as
    // zeros, and visit() makes no call for the elements that such an accessor leaves out.
    out.assign(a.count * static_cast<size_t>(n), 0.0f);
    // Elements land one after another whatever the stride in the buffer was. With 3 components,
    // component 1 of element 2 goes to out[7].
    visit(a, index, [&](size_t element, const unsigned char* p) {
      for (size_t c = 0; c < static_cast<size_t>(n); ++c)
        out[element * static_cast<size_t>(n) + c] = decodeFloat(p, a.componentType, a.normalized, c);
    });
    return n;
  }

  // Reads indices and joint numbers, widened to 32 bits and left unscaled whether or not the
  // accessor is marked normalized. Floats and signed integers are refused, since a negative index
  // would turn into a huge one.
  void uints(int index, int components, std::vector<uint32_t>& out, const std::string& where) const {
    const tinygltf::Accessor& a = accessor(index, where);
    const int n = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    if (n != components)
      fail(where,
           "accessor " + std::to_string(index) + " has " + std::to_string(n) + " components, expected " + std::to_string(components));
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
      fail(where, "accessor " + std::to_string(index) + " must hold unsigned integers");
    out.assign(a.count * static_cast<size_t>(n), 0u);
    visit(a, index, [&](size_t element, const unsigned char* p) {
      for (size_t c = 0; c < static_cast<size_t>(n); ++c) out[element * static_cast<size_t>(n) + c] = decodeUInt(p, a.componentType, c);
    });
  }

  // Lets a caller compare lengths before it reads anything; a bad accessor index fails here just
  // as it does in the readers.
  size_t count(int index, const std::string& where) const { return accessor(index, where).count; }

 private:
  // The one bounds check for accessor numbers. An index of -1, which tinygltf uses for "none",
  // fails too, so callers test optional accessors for a negative index before coming here.
  const tinygltf::Accessor& accessor(int index, const std::string& where) const {
    if (index < 0 || static_cast<size_t>(index) >= g_.accessors.size()) fail(where, "there is no accessor " + std::to_string(index));
    return g_.accessors[static_cast<size_t>(index)];
  }

  // Decodes component c of the element at p. The multi-byte cases copy through memcpy because p
  // points into raw bytes, where a cast pointer could be misaligned and would break the aliasing
  // rules.
  static float decodeFloat(const unsigned char* p, int type, bool normalized, size_t c) {
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        std::memcpy(&f, p + 4 * c, 4);
        return f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[c] / 255.0f : p[c];
      case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const float v = static_cast<float>(static_cast<int8_t>(p[c]));
        // The signed range has one more step below zero than above: -128 / 127 is about -1.008, so
        // the result is clamped to -1. The short case does the same for -32768.
        return normalized ? std::max(v / 127.0f, -1.0f) : v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return normalized ? v / 65535.0f : v;
      }
      case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return normalized ? std::max(v / 32767.0f, -1.0f) : static_cast<float>(v);
      }
      default: return 0.0f;
    }
  }

  // The integer twin of decodeFloat. It serves uints() and also the index list of sparse
  // accessors; both check the component type beforehand, so the default case is not reached from
  // them.
  static uint32_t decodeUInt(const unsigned char* p, int type, size_t c) {
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return p[c];
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        return v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t v;
        std::memcpy(&v, p + 4 * c, 4);
        return v;
      }
      default: return 0u;
    }
  }

  // Bytes of a buffer view from `offset`, checked to hold `count` elements of `size` bytes
  // `stride` apart (0: packed).
  const unsigned char* range(int viewIndex, size_t offset, size_t count, size_t size, size_t* stride, const std::string& where) const {
    if (viewIndex < 0 || static_cast<size_t>(viewIndex) >= g_.bufferViews.size())
      fail(where, "there is no buffer view " + std::to_string(viewIndex));
    const tinygltf::BufferView& v = g_.bufferViews[static_cast<size_t>(viewIndex)];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= g_.buffers.size())
      fail(where, "buffer view " + std::to_string(viewIndex) + " names no buffer");
    const std::vector<unsigned char>& data = g_.buffers[static_cast<size_t>(v.buffer)].data;
    // The offset is tested first so that the subtraction after it cannot wrap around below zero.
    if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset)
      fail(where, "buffer view " + std::to_string(viewIndex) + " reaches past the end of its buffer");
    // stride goes in and comes out. Zero on entry asks for the view's own byteStride, or packed
    // elements if it has none, and the choice is written back for the caller to step by. A nonzero
    // value on entry overrides the view's stride.
    if (*stride == 0) *stride = v.byteStride ? v.byteStride : size;
    if (*stride < size) fail(where, "buffer view " + std::to_string(viewIndex) + " has a stride smaller than its elements");
    // The last element needs only its own size, not a full stride. In a view of 40 bytes with
    // offset 4, size 12 and stride 16, two elements fit, as 36 - 16 leaves 20 bytes. A third would
    // have 36 - 32 = 4 bytes left and fails. The order of the three tests matters: each one keeps
    // the next one's subtraction from wrapping.
    if (count > 0) {
      // Written so that no product can overflow.
      if (offset > v.byteLength || (count - 1) > (v.byteLength - offset) / *stride || size > v.byteLength - offset - (count - 1) * *stride)
        fail(where, "the accessor reaches past the end of buffer view " + std::to_string(viewIndex));
    }
    // Points into the model's own buffer, so it stays valid only while that buffer is neither
    // changed nor freed.
    return data.data() + v.byteOffset + offset;
  }

  // Calls fn(element, bytes) first for the dense elements and then for the sparse ones. A sparse
  // element may therefore be visited twice, and fn has to assign rather than add for the later
  // value to replace the earlier. Problems found here are reported at the accessor itself, not at
  // the place that uses it.
  template <class Fn>
  void visit(const tinygltf::Accessor& a, int index, Fn&& fn) const {
    const std::string at = "/accessors/" + std::to_string(index);
    const int n = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    if (n <= 0 || componentSize <= 0) fail(at, "unknown element type");
    const size_t size = static_cast<size_t>(n) * static_cast<size_t>(componentSize);
    // Without a buffer view nothing is visited at this step, and the zeros the caller filled in
    // remain as the base for the sparse values.
    if (a.bufferView >= 0) {
      size_t stride = 0;
      const unsigned char* base = range(a.bufferView, a.byteOffset, a.count, size, &stride, at);
      for (size_t i = 0; i < a.count; ++i) fn(i, base + i * stride);
    }
    // Morph targets are often sparse: zeros, with the few moved vertices written over them.
    if (a.sparse.isSparse) {
      // A negative count is treated as zero, because converting it straight to size_t would give
      // an enormous number.
      const size_t sparseCount = static_cast<size_t>(std::max(a.sparse.count, 0));
      const int indexType = a.sparse.indices.componentType;
      const int indexSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(indexType));
      if (indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
          indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
        fail(at + "/sparse/indices", "sparse indices must be unsigned integers");
      // Sparse indices and values are packed, so both strides are set beforehand. Passing 0 would
      // let range() pick up a byteStride from the view, while the loop below steps by plain
      // element size.
      size_t indexStride = static_cast<size_t>(indexSize), valueStride = size;
      const unsigned char* indices = range(a.sparse.indices.bufferView, static_cast<size_t>(a.sparse.indices.byteOffset), sparseCount,
                                           static_cast<size_t>(indexSize), &indexStride, at + "/sparse/indices");
      const unsigned char* values = range(a.sparse.values.bufferView, static_cast<size_t>(a.sparse.values.byteOffset), sparseCount, size,
                                          &valueStride, at + "/sparse/values");
      for (size_t i = 0; i < sparseCount; ++i) {
        // The target comes from file data and the callbacks use it to index their output, so it
        // must be checked before fn is called. If an index is listed twice, the later value stays.
        const uint32_t target = decodeUInt(indices + i * static_cast<size_t>(indexSize), indexType, 0);
        if (target >= a.count)
          fail(at + "/sparse/indices",
               "sparse index " + std::to_string(target) + " is beyond the accessor's " + std::to_string(a.count) + " elements");
        fn(target, values + i * size);
      }
    }
  }

  const tinygltf::Model& g_;
  const std::string& file_;
};

// --- building the model ---------------------------------------------------------------------------

std::string nodeName(const tinygltf::Model& g, size_t i) {
  // Clips find their bones by name, so build() and buildClip() both get names from here. An
  // unnamed node 4 is "node4" in the model and in the tracks that move it.
  const std::string& n = g.nodes[i].name;
  return n.empty() ? "node" + std::to_string(i) : n;
}

// Gives the node's transform relative to its parent. Parts that the file leaves out keep the
// defaults of BonePose.
BonePose nodePose(const tinygltf::Node& n) {
  BonePose pose;
  // A matrix takes precedence over separate translation, rotation and scale. glTF stores it column
  // by column, as glm does, so element 13 is m[3][1], the y translation. Skew and perspective have
  // no place in a BonePose and are dropped.
  if (n.matrix.size() == 16) {
    Mat4 m;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) m[c][r] = static_cast<float>(n.matrix[static_cast<size_t>(c) * 4 + static_cast<size_t>(r)]);
    glm::vec3 skew;
    glm::vec4 perspective;
    glm::decompose(m, pose.scale, pose.rotation, pose.position, skew, perspective);
    return pose;
  }
  if (n.translation.size() == 3) pose.position = Vec3(n.translation[0], n.translation[1], n.translation[2]);
  // glTF orders a quaternion x, y, z, w, whereas this constructor takes w first. Normalizing
  // removes the rounding error of values written as text.
  if (n.rotation.size() == 4)
    pose.rotation = glm::normalize(Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                        static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
  if (n.scale.size() == 3) pose.scale = Vec3(n.scale[0], n.scale[1], n.scale[2]);
  return pose;
}

template <int N, class V>
void unpack(const std::vector<float>& flat, std::vector<V>& out) {
  // The size is a whole division, so leftover floats short of a full vector would be dropped. Data
  // from Reader::floats with a matching component count has none.
  out.resize(flat.size() / N);
  for (size_t i = 0; i < out.size(); ++i)
    for (int c = 0; c < N; ++c) out[i][c] = flat[i * N + static_cast<size_t>(c)];
}

// Works on the part of the mesh that starts at firstVertex and firstIndex, leaving the normals of
// earlier primitives alone. The normals array must already cover the new vertices, and the indices
// must already be offset to count from the start of the mesh.
void computeNormals(SkinnedMesh& m, size_t firstVertex, size_t firstIndex) {
  for (size_t v = firstVertex; v < m.positions.size(); ++v) m.normals[v] = Vec3(0.0f);
  for (size_t i = firstIndex; i + 2 < m.indices.size(); i += 3) {
    const uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
    // Unnormalized, so larger triangles weigh more.
    const Vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    // Each corner collects the normals of the faces that share it, which gives smooth shading
    // across shared vertices. The cross product's length is twice the triangle's area: a right
    // triangle with legs of 2 adds a vector of length 4, one with legs of 1 a vector of length 1.
    m.normals[a] += face;
    m.normals[b] += face;
    m.normals[c] += face;
  }
  for (size_t v = firstVertex; v < m.positions.size(); ++v) {
    const float len = glm::length(m.normals[v]);
    // A vertex used by no triangle, or only by ones without area, has a zero sum. It gets straight
    // up instead of the NaN that dividing by zero would give.
    m.normals[v] = len > 0 ? m.normals[v] / len : Vec3(0, 1, 0);
  }
}

// Joins the primitives of a glTF mesh into one set of vertex arrays and one index list, with a
// submesh for each primitive. Every per-vertex array that is present must have as many entries as
// positions, so most steps below first grow their array to base + count and then fill the new
// part.
std::shared_ptr<SkinnedMesh> buildMesh(const tinygltf::Model& g, size_t meshIndex, const Reader& r) {
  const tinygltf::Mesh& src = g.meshes[meshIndex];
  const std::string at = "/meshes/" + std::to_string(meshIndex);
  auto mesh = std::make_shared<SkinnedMesh>();
  mesh->name = src.name.empty() ? "mesh" + std::to_string(meshIndex) : src.name;

  // The first primitive sets the number of morph targets, and the loop below refuses a primitive
  // that differs. Without that, a blend shape could lack deltas for part of the mesh.
  size_t targetCount = src.primitives.empty() ? 0 : src.primitives[0].targets.size();
  mesh->blendShapes.resize(targetCount);
  // Morph target names live in the free-form extras, so nothing about them is certain: a missing
  // list, extra entries or values that are not strings are passed over and leave the name unset.
  if (src.extras.Has("targetNames") && src.extras.Get("targetNames").IsArray()) {
    const tinygltf::Value& list = src.extras.Get("targetNames");
    for (size_t i = 0; i < list.ArrayLen() && i < targetCount; ++i)
      if (list.Get(static_cast<int>(i)).IsString()) mesh->blendShapes[i].name = list.Get(static_cast<int>(i)).Get<std::string>();
  }
  // glTF weights run from 0 to 1 and blend shape weights here are percentages, so 0.25 becomes 25.
  for (size_t i = 0; i < src.weights.size() && i < targetCount; ++i)
    mesh->blendShapes[i].defaultWeight = static_cast<float>(src.weights[i] * 100.0);

  // Whether an optional array exists is decided for the whole mesh before any vertex is read. If
  // one primitive has colours, the others are given white, so that the array still lines up with
  // the positions.
  bool anyColor = false, anyUv = false, anyJoints = false;
  for (const auto& p : src.primitives) {
    anyColor = anyColor || p.attributes.count("COLOR_0");
    anyUv = anyUv || p.attributes.count("TEXCOORD_0");
    anyJoints = anyJoints || p.attributes.count("JOINTS_0");
  }

  std::vector<float> flat;
  std::vector<uint32_t> ints;
  for (size_t pi = 0; pi < src.primitives.size(); ++pi) {
    const tinygltf::Primitive& p = src.primitives[pi];
    const std::string here = at + "/primitives/" + std::to_string(pi);
    // tinygltf leaves the mode negative when the file does not give one, and glTF's default is
    // triangles.
    const int mode = p.mode < 0 ? TINYGLTF_MODE_TRIANGLES : p.mode;
    if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP && mode != TINYGLTF_MODE_TRIANGLE_FAN)
      r.fail(here + "/mode", "only triangles, strips and fans can be drawn as a mesh (mode " + std::to_string(mode) + ")");
    if (p.targets.size() != targetCount) r.fail(here + "/targets", "every primitive of a mesh has the same number of morph targets");
    auto attribute = [&](const char* name) {
      auto it = p.attributes.find(name);
      return it == p.attributes.end() ? -1 : it->second;
    };
    const int position = attribute("POSITION");
    if (position < 0) r.fail(here + "/attributes", "the primitive has no POSITION");

    // Where this primitive's vertices and indices begin in the merged arrays. Both must be taken
    // before anything is appended, since everything below is placed relative to them.
    const size_t base = mesh->positions.size();
    const size_t firstIndex = mesh->indices.size();
    const size_t count = r.count(position, here + "/attributes/POSITION");
    // Checks the length before an attribute is read, because the copies that follow run over count
    // elements and would leave the array if the accessor were shorter.
    auto expect = [&](int accessor, const char* name) {
      if (r.count(accessor, here + "/attributes/" + name) != count)
        r.fail(here + "/attributes/" + name, std::string(name) + " does not have one element per vertex");
    };
    // Merged indices are 32 bits wide, so base plus a local index has to fit in that.
    if (base + count > 0xffffffffu) r.fail(here, "the mesh has too many vertices");

    r.floats(position, 3, flat, here + "/attributes/POSITION");
    std::vector<Vec3> v3;
    unpack<3>(flat, v3);
    mesh->positions.insert(mesh->positions.end(), v3.begin(), v3.end());

    const int normal = attribute("NORMAL");
    // The space is made even without a NORMAL attribute; in that case computeNormals fills it
    // further down, once the triangles are known.
    mesh->normals.resize(base + count);
    if (normal >= 0) {
      expect(normal, "NORMAL");
      r.floats(normal, 3, flat, here + "/attributes/NORMAL");
      unpack<3>(flat, v3);
      std::copy(v3.begin(), v3.end(), mesh->normals.begin() + static_cast<std::ptrdiff_t>(base));
    }
    if (anyUv) {
      mesh->uvs.resize(base + count, Vec2(0.0f));
      if (const int uv = attribute("TEXCOORD_0"); uv >= 0) {
        expect(uv, "TEXCOORD_0");
        r.floats(uv, 2, flat, here + "/attributes/TEXCOORD_0");
        for (size_t i = 0; i < count; ++i) mesh->uvs[base + i] = Vec2(flat[i * 2], flat[i * 2 + 1]);
      }
    }
    if (anyColor) {
      mesh->colors.resize(base + count, Vec4(1.0f));
      if (const int color = attribute("COLOR_0"); color >= 0) {
        expect(color, "COLOR_0");
        // Passing 0 accepts whatever component count the accessor has. Colours without alpha
        // become opaque.
        const int n = r.floats(color, 0, flat, here + "/attributes/COLOR_0");
        if (n != 3 && n != 4) r.fail(here + "/attributes/COLOR_0", "a colour has 3 or 4 components");
        for (size_t i = 0; i < count; ++i)
          mesh->colors[base + i] = Vec4(flat[i * n], flat[i * n + 1], flat[i * n + 2], n == 4 ? flat[i * n + 3] : 1.0f);
      }
    }
    if (anyJoints) {
      // A primitive without a skin in a skinned mesh keeps zero weights: it stays where it is.
      mesh->joints.resize(base + count, {0, 0, 0, 0});
      mesh->weights.resize(base + count, Vec4(0.0f));
      const int joints = attribute("JOINTS_0");
      const int weights = attribute("WEIGHTS_0");
      if (joints >= 0) {
        // Joints and weights are useful only as a pair. Without this check the -1 would reach the
        // accessor lookup, which would report a missing accessor instead of the missing attribute.
        if (weights < 0) r.fail(here + "/attributes", "JOINTS_0 without WEIGHTS_0");
        expect(joints, "JOINTS_0");
        expect(weights, "WEIGHTS_0");
        r.uints(joints, 4, ints, here + "/attributes/JOINTS_0");
        for (size_t i = 0; i < count; ++i)
          for (size_t c = 0; c < 4; ++c) {
            // Joints are stored in 16 bits, and a larger number would wrap to a different,
            // valid-looking joint. Whether the joint exists in the skeleton is checked at the end
            // of build(), when the skins are known.
            if (ints[i * 4 + c] > 0xffffu) r.fail(here + "/attributes/JOINTS_0", "a joint index beyond 65535");
            mesh->joints[base + i][c] = static_cast<uint16_t>(ints[i * 4 + c]);
          }
        r.floats(weights, 4, flat, here + "/attributes/WEIGHTS_0");
        for (size_t i = 0; i < count; ++i) mesh->weights[base + i] = Vec4(flat[i * 4], flat[i * 4 + 1], flat[i * 4 + 2], flat[i * 4 + 3]);
      }
    }

    // Indices.
    std::vector<uint32_t> local;
    // Local indices count from the primitive's own first vertex. They are checked against count
    // before base is added, since afterwards an excessive index could land on a vertex of another
    // primitive.
    if (p.indices >= 0) {
      r.uints(p.indices, 1, local, here + "/indices");
      for (uint32_t i : local)
        if (i >= count)
          r.fail(here + "/indices", "index " + std::to_string(i) + " is beyond the primitive's " + std::to_string(count) + " vertices");
    } else {
      // Without an index list the vertices are used in order, so the code below can treat both
      // kinds of primitive alike.
      local.resize(count);
      for (size_t i = 0; i < count; ++i) local[i] = static_cast<uint32_t>(i);
    }
    if (mode == TINYGLTF_MODE_TRIANGLES) {
      if (local.size() % 3 != 0) r.fail(here + "/indices", "the index count is not a multiple of 3");
      // With 100 vertices already in the mesh, local index 2 becomes 102.
      for (uint32_t i : local) mesh->indices.push_back(static_cast<uint32_t>(base) + i);
    } else {
      for (size_t i = 2; i < local.size(); ++i) {
        // Every other triangle of a strip turns the other way; swapping its first two keeps the winding.
        const bool fan = mode == TINYGLTF_MODE_TRIANGLE_FAN;
        // For indices 0, 1, 2, 3 a strip gives (0, 1, 2) and then, at the odd i = 3, (2, 1, 3). A
        // fan gives (0, 1, 2) and (0, 2, 3). Fewer than three indices give no triangle.
        const uint32_t a = fan ? local[0] : (i % 2 == 0 ? local[i - 2] : local[i - 1]);
        const uint32_t b = fan ? local[i - 1] : (i % 2 == 0 ? local[i - 1] : local[i - 2]);
        const uint32_t c = local[i];
        mesh->indices.insert(mesh->indices.end(),
                             {static_cast<uint32_t>(base) + a, static_cast<uint32_t>(base) + b, static_cast<uint32_t>(base) + c});
      }
    }
    // The index count is what was appended since firstIndex, so for strips and fans it is the
    // expanded count: a strip of 4 indices is recorded as 6.
    mesh->subMeshes.push_back({static_cast<uint32_t>(firstIndex), static_cast<uint32_t>(mesh->indices.size() - firstIndex), p.material});
    // Has to wait until this primitive's indices are in the mesh, as the normals come from its
    // triangles.
    if (normal < 0) computeNormals(*mesh, base, firstIndex);

    // Morph targets.
    for (size_t t = 0; t < targetCount; ++t) {
      BlendShape& shape = mesh->blendShapes[t];
      const std::string where = here + "/targets/" + std::to_string(t);
      // Grown even when this primitive's target moves no positions, so that the deltas keep
      // matching the vertices; the new entries stay zero, meaning no movement.
      shape.positionDeltas.resize(base + count, Vec3(0.0f));
      auto tp = p.targets[t].find("POSITION");
      if (tp != p.targets[t].end()) {
        if (r.count(tp->second, where + "/POSITION") != count) r.fail(where + "/POSITION", "a morph target has one delta per vertex");
        r.floats(tp->second, 3, flat, where + "/POSITION");
        for (size_t i = 0; i < count; ++i) shape.positionDeltas[base + i] = Vec3(flat[i * 3], flat[i * 3 + 1], flat[i * 3 + 2]);
      }
      auto tn = p.targets[t].find("NORMAL");
      // Normal deltas are optional for a shape as a whole and stay empty until some primitive
      // supplies them. The first resize then also fills in zeros for the vertices before it, and
      // later primitives keep the array growing even if they have none of their own.
      if (tn != p.targets[t].end() || !shape.normalDeltas.empty()) {
        shape.normalDeltas.resize(base + count, Vec3(0.0f));
        if (tn != p.targets[t].end()) {
          if (r.count(tn->second, where + "/NORMAL") != count) r.fail(where + "/NORMAL", "a morph target has one delta per vertex");
          r.floats(tn->second, 3, flat, where + "/NORMAL");
          for (size_t i = 0; i < count; ++i) shape.normalDeltas[base + i] = Vec3(flat[i * 3], flat[i * 3 + 1], flat[i * 3 + 2]);
        }
      }
    }
  }
  // Normal deltas that began in a later primitive still need one per vertex.
  for (BlendShape& shape : mesh->blendShapes)
    if (!shape.normalDeltas.empty()) shape.normalDeltas.resize(mesh->positions.size(), Vec3(0.0f));
  return mesh;
}

// Turns the channels of a glTF animation, each driving one property of one node, into tracks that
// hold position, rotation and scale together for one bone.
std::shared_ptr<AnimationClip> buildClip(const tinygltf::Model& g, size_t index, const Reader& r, const std::string& file) {
  const tinygltf::Animation& a = g.animations[index];
  const std::string at = "/animations/" + std::to_string(index);
  auto clip = std::make_shared<AnimationClip>();
  clip->name = a.name.empty() ? "clip" + std::to_string(index) : a.name;
  std::vector<float> times, flat;
  bool warnedWeights = false;
  for (size_t ci = 0; ci < a.channels.size(); ++ci) {
    const tinygltf::AnimationChannel& ch = a.channels[ci];
    const std::string here = at + "/channels/" + std::to_string(ci);
    if (ch.target_node < 0) continue;  // aimed at an extension's target, not a node
    if (static_cast<size_t>(ch.target_node) >= g.nodes.size())
      r.fail(here + "/target/node", "there is no node " + std::to_string(ch.target_node));
    // Tested before the sampler is looked at, so a weights channel is skipped without its data
    // being read. The flag keeps the warning to one per clip.
    if (ch.target_path == "weights") {
      if (!warnedWeights)
        log::warning(file + ": clip \"" + clip->name + "\" animates morph target weights, which clips do not play; that part is left out");
      warnedWeights = true;
      continue;
    }
    if (ch.sampler < 0 || static_cast<size_t>(ch.sampler) >= a.samplers.size())
      r.fail(here + "/sampler", "there is no sampler " + std::to_string(ch.sampler));
    const tinygltf::AnimationSampler& s = a.samplers[static_cast<size_t>(ch.sampler)];
    const std::string sat = at + "/samplers/" + std::to_string(ch.sampler);
    Interpolation interp = Interpolation::Linear;
    if (s.interpolation == "STEP") interp = Interpolation::Step;
    else if (s.interpolation == "CUBICSPLINE") interp = Interpolation::CubicSpline;
    else if (!s.interpolation.empty() && s.interpolation != "LINEAR")
      r.fail(sat + "/interpolation", "unknown interpolation \"" + s.interpolation + "\"");
    // Key times are read anew for every channel, even if several share a sampler input, because
    // each track channel stores its own copy.
    r.floats(s.input, 1, times, sat + "/input");

    const std::string bone = nodeName(g, static_cast<size_t>(ch.target_node));
    // Separate channels for the same node meet in one track here; a new track is added only for a
    // bone the clip has not seen.
    int track = clip->trackIndex(bone);
    if (track < 0) {
      clip->tracks.push_back({});
      clip->tracks.back().bone = bone;
      track = static_cast<int>(clip->tracks.size()) - 1;
    }
    // Taken after the push_back above, which may move the tracks in memory and would leave an
    // earlier reference dangling.
    BoneTrack& t = clip->tracks[static_cast<size_t>(track)];
    std::string problem;
    if (ch.target_path == "rotation") {
      r.floats(s.output, 4, flat, sat + "/output");
      t.rotations.interpolation = interp;
      t.rotations.times = times;
      t.rotations.values.resize(flat.size() / 4);
      for (size_t i = 0; i < t.rotations.values.size(); ++i) {
        const Quat q(flat[i * 4 + 3], flat[i * 4], flat[i * 4 + 1], flat[i * 4 + 2]);
        // Cubic-spline tangents are not unit quaternions; only values are normalized.
        const bool tangent = interp == Interpolation::CubicSpline && i % 3 != 1;
        t.rotations.values[i] = tangent || glm::length(q) == 0.0f ? q : glm::normalize(q);
      }
      problem = t.rotations.problem();
    } else if (ch.target_path == "translation" || ch.target_path == "scale") {
      Channel<Vec3>& c = ch.target_path == "translation" ? t.positions : t.scales;
      r.floats(s.output, 3, flat, sat + "/output");
      c.interpolation = interp;
      c.times = times;
      unpack<3>(flat, c.values);
      problem = c.problem();
    } else {
      r.fail(here + "/target/path", "unknown target path \"" + ch.target_path + "\"");
    }
    // An empty text means the channel was accepted. The message is placed at the sampler, because
    // that is where its times and values come from.
    if (!problem.empty()) r.fail(sat, problem);
  }
  // Runs after the loop, when the tracks have received all their keys.
  clip->fitLength();
  return clip;
}

// Converts the parsed file in an order that later steps rely on: nodes and their parents first,
// then roots and meshes, then skins, which walk the parent links, and then the check of meshes
// against skins. Node, mesh and skin numbers stay those of the file.
std::shared_ptr<Model> build(const tinygltf::Model& g, const std::string& file, std::string name) {
  const Reader r(g, file);
  auto model = std::make_shared<Model>();
  model->name = std::move(name);

  const size_t nodeCount = g.nodes.size();
  // Sized in full beforehand because a child may come before or after its parent in the file, and
  // the parent's turn writes into the child's entry. For the same reason the loop must not reset a
  // node's parent.
  model->nodes.resize(nodeCount);
  for (size_t i = 0; i < nodeCount; ++i) {
    const tinygltf::Node& n = g.nodes[i];
    ModelNode& node = model->nodes[i];
    node.name = nodeName(g, i);
    node.pose = nodePose(n);
    node.mesh = n.mesh;
    node.skin = n.skin;
    const std::string at = "/nodes/" + std::to_string(i);
    // These checks let the later loops index meshes and skins by the node's numbers without
    // testing the upper bound again.
    if (n.mesh >= 0 && static_cast<size_t>(n.mesh) >= g.meshes.size()) r.fail(at + "/mesh", "there is no mesh " + std::to_string(n.mesh));
    if (n.skin >= 0 && static_cast<size_t>(n.skin) >= g.skins.size()) r.fail(at + "/skin", "there is no skin " + std::to_string(n.skin));
    for (int c : n.children) {
      if (c < 0 || static_cast<size_t>(c) >= nodeCount) r.fail(at + "/children", "there is no node " + std::to_string(c));
      ModelNode& child = model->nodes[static_cast<size_t>(c)];
      // A node with two parents, or its own ancestor, would make the tree a loop.
      if (child.parent >= 0 || static_cast<size_t>(c) == i)
        r.fail(at + "/children", "node " + std::to_string(c) + " has more than one parent");
      child.parent = static_cast<int>(i);
      node.children.push_back(c);
    }
  }
  // The test above stops second parents and self-parenting but not longer loops. If nodes 0 and 1
  // are each other's child, both have one parent; the walk up then takes a third step among two
  // nodes and fails. This must come before the skins, whose own walk up the parents counts on
  // reaching a root.
  for (size_t i = 0; i < nodeCount; ++i) {
    size_t steps = 0;
    for (int p = model->nodes[i].parent; p >= 0; p = model->nodes[static_cast<size_t>(p)].parent)
      if (++steps > nodeCount) r.fail("/nodes/" + std::to_string(i), "the node is its own ancestor");
  }

  // Without a default scene the first one is used. In a file with no scenes, every node without a
  // parent becomes a root.
  const int sceneIndex = g.defaultScene >= 0 ? g.defaultScene : (g.scenes.empty() ? -1 : 0);
  if (sceneIndex >= 0) {
    if (static_cast<size_t>(sceneIndex) >= g.scenes.size()) r.fail("/scene", "there is no scene " + std::to_string(sceneIndex));
    for (int n : g.scenes[static_cast<size_t>(sceneIndex)].nodes) {
      if (n < 0 || static_cast<size_t>(n) >= nodeCount)
        r.fail("/scenes/" + std::to_string(sceneIndex) + "/nodes", "there is no node " + std::to_string(n));
      if (model->nodes[static_cast<size_t>(n)].parent >= 0)
        r.fail("/scenes/" + std::to_string(sceneIndex) + "/nodes", "node " + std::to_string(n) + " is not a root");
      model->roots.push_back(n);
    }
  } else {
    for (size_t i = 0; i < nodeCount; ++i)
      if (model->nodes[i].parent < 0) model->roots.push_back(static_cast<int>(i));
  }

  for (size_t i = 0; i < g.meshes.size(); ++i) model->meshes.push_back(buildMesh(g, i, r));

  std::vector<float> flat;
  for (size_t si = 0; si < g.skins.size(); ++si) {
    const tinygltf::Skin& s = g.skins[si];
    const std::string at = "/skins/" + std::to_string(si);
    ModelSkin skin;
    skin.name = s.name;
    auto skeleton = std::make_shared<Skeleton>();
    // Maps a node number to its place in this skin's joint list, -1 for nodes that are not joints.
    // It is filled completely before any bone is built, because a joint may be listed ahead of its
    // parent.
    std::vector<int> jointOfNode(nodeCount, -1);
    for (size_t j = 0; j < s.joints.size(); ++j) {
      const int n = s.joints[j];
      if (n < 0 || static_cast<size_t>(n) >= nodeCount) r.fail(at + "/joints", "there is no node " + std::to_string(n));
      if (jointOfNode[static_cast<size_t>(n)] >= 0) r.fail(at + "/joints", "node " + std::to_string(n) + " is listed twice");
      jointOfNode[static_cast<size_t>(n)] = static_cast<int>(j);
    }
    if (s.inverseBindMatrices >= 0) {
      r.floats(s.inverseBindMatrices, 16, flat, at + "/inverseBindMatrices");
      // More matrices than joints are accepted, and the extra ones go unused.
      if (flat.size() / 16 < s.joints.size()) r.fail(at + "/inverseBindMatrices", "fewer inverse bind matrices than joints");
    }
    for (size_t j = 0; j < s.joints.size(); ++j) {
      const size_t n = static_cast<size_t>(s.joints[j]);
      Bone bone;
      bone.name = model->nodes[n].name;
      bone.bindPose = model->nodes[n].pose;
      // The bone's parent is its nearest ancestor that is also a joint. If node 3 is joint 0, its
      // child 4 is no joint and 4's child 5 is joint 1, the walk from 5 finds -1 at node 4 and
      // then 0 at node 3. A bone with no joint above it keeps a negative parent.
      for (int p = model->nodes[n].parent; p >= 0 && bone.parent < 0; p = model->nodes[static_cast<size_t>(p)].parent)
        bone.parent = jointOfNode[static_cast<size_t>(p)];
      // The 16 floats are column by column, so c / 4 is the column and c % 4 the row. A skin
      // without matrices leaves the default of Bone in place.
      if (s.inverseBindMatrices >= 0)
        for (int c = 0; c < 16; ++c) bone.inverseBind[c / 4][c % 4] = flat[j * 16 + static_cast<size_t>(c)];
      // Bones keep the order of the file's joint list, since the joint numbers stored in the
      // vertices are positions in that list. Sorting them here would attach vertices to the wrong
      // bones.
      skeleton->bones.push_back(std::move(bone));
      skin.jointNodes.push_back(static_cast<int>(n));
    }
    skin.skeleton = std::move(skeleton);
    model->skins.push_back(std::move(skin));
  }

  for (size_t i = 0; i < nodeCount; ++i) {
    const ModelNode& node = model->nodes[i];
    if (node.mesh < 0) continue;
    // The mesh is checked per node because the skin belongs to the node, not the mesh: the same
    // mesh may be used with different skins. -1 stands for no skin, which differs from a skeleton
    // with no bones.
    const int joints = node.skin >= 0 ? model->skins[static_cast<size_t>(node.skin)].skeleton->boneCount() : -1;
    const std::string problem = model->meshes[static_cast<size_t>(node.mesh)]->problem(joints);
    if (!problem.empty()) r.fail("/nodes/" + std::to_string(i), "mesh " + std::to_string(node.mesh) + ": " + problem);
  }

  for (size_t i = 0; i < g.animations.size(); ++i) model->clips.push_back(buildClip(g, i, r, file));
  return model;
}

// What is wrong with a binary glTF's frame (header and chunk headers), or "": tinygltf's own
// words for these ("Invalid glTF binary.") do not say what it found.
std::string glbFrameProblem(const std::vector<unsigned char>& bytes) {
  // Assembles a little-endian word from its highest byte down, so the result does not depend on
  // the machine's byte order: 02 00 00 00 gives 2. It does no bounds check, hence the 20-byte test
  // before its first use.
  auto word = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[at + static_cast<size_t>(i)];
    return v;
  };
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "glTF", 4) != 0) return "not a binary glTF: a .glb file starts with \"glTF\"";
  if (bytes.size() < 20) return "cut short: " + std::to_string(bytes.size()) + " bytes is less than a header and a chunk header";
  if (word(4) != 2) return "binary glTF version " + std::to_string(word(4)) + ", only version 2 is read";
  // Held in 64 bits for the comparison with the file size and for the sum below, where 20 plus a
  // chunk length near the 32-bit limit would otherwise wrap to a small number and pass.
  const uint64_t length = word(8);
  // The match must be exact, so trailing bytes are refused as well. A header of 1200 for a file of
  // 1000 bytes adds the hint "(cut short?)", while one of 900 does not.
  if (length != bytes.size())
    return "the header gives a length of " + std::to_string(length) + " bytes but the file has " + std::to_string(bytes.size()) +
           (length > bytes.size() ? " (cut short?)" : "");
  if (word(16) != 0x4E4F534Au) return "the first chunk is not the JSON chunk";
  if (20 + uint64_t(word(12)) > length)
    return "the JSON chunk's length (" + std::to_string(word(12)) + " bytes) reaches past the end of the file";
  return "";
}

std::shared_ptr<Model> load(const std::vector<unsigned char>& bytes, bool binary, const fs::path& baseDir, const std::string& shownName,
                            std::string name) {
  // Stays empty when no folder is given, and an empty base refuses all files; such a model must
  // carry its buffers within itself. The callbacks hold a pointer to this object, so it must live
  // until parsing is done.
  Confinement confinement;
  if (!baseDir.empty()) confinement.base = fs::absolute(baseDir).lexically_normal();
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks({&fileExists, &expandPath, &readWholeFile, &refuseWrite, &confinement});
  loader.SetImageLoader(&skipImage, nullptr);
  tinygltf::Model g;
  std::string err, warn;
  // tinygltf joins relative buffer URIs to this folder. It is absolute, so the joined paths can
  // pass the is_absolute test in Confinement.
  const std::string base = confinement.base.empty() ? std::string() : confinement.base.string();
  bool ok = false;
  if (binary) {
    // The parser takes the length as an unsigned int, and a larger size would be cut down by the
    // cast below.
    if (bytes.size() > 0xffffffffu) throw ContentError(shownName, "", "the file is too large");
    if (const std::string problem = glbFrameProblem(bytes); !problem.empty()) throw ContentError(shownName, "", problem);
    ok = loader.LoadBinaryFromMemory(&g, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), base);
  } else {
    ok =
        loader.LoadASCIIFromString(&g, &err, &warn, reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()), base);
  }
  auto trim = [](std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
  };
  // Some failures leave err empty, and then the warnings are the best explanation there is. On
  // success they are logged and the load goes on.
  if (!ok) throw ContentError(shownName, "", "not a readable glTF model: " + trim(err.empty() ? warn : err));
  if (!warn.empty()) log::warning(shownName + ": " + trim(warn));
  return build(g, shownName, std::move(name));
}

}  // namespace

std::shared_ptr<Model> loadGltfFile(const std::filesystem::path& path, const std::string& shownName) {
  std::error_code ec;
  // Comes before opening because some platforms let a stream open a directory, which would fail
  // later with a less helpful message. The error_code overloads keep a failed query from throwing;
  // opening the file then decides.
  if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) throw ContentError(shownName, "", "not a file");
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw ContentError(shownName, "", "no such file");
  // In one read: a character at a time was a tenth of loading the game's humanoid at start-up.
  const std::streamoff size = in.tellg();
  // The stream was opened at its end, so tellg gives the size. A failed tellg returns -1, which is
  // treated as an empty file and left for load() to reject.
  std::vector<unsigned char> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  in.seekg(0);
  if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    throw ContentError(shownName, "", "could not be read");
  // A .glb is held to the binary form, so a damaged one is reported as such rather than as text
  // that is not JSON; any other name is read as the bytes show.
  const bool binary = path.extension() == ".glb" || (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0);
  // A bare name such as "box.glb" has no parent path. It is replaced by "." because load() takes
  // an empty folder to mean that no buffer files may be read.
  return load(bytes, binary, path.parent_path().empty() ? fs::path(".") : path.parent_path(), shownName, path.stem().string());
}

// Takes the JSON form only. With no folder to read from, buffers have to be embedded as data URIs.
// The model is named after shownName without folder and extension: "models/box.gltf" gives "box".
std::shared_ptr<Model> loadGltfText(std::string_view text, const std::string& shownName) {
  const std::vector<unsigned char> bytes(text.begin(), text.end());
  return load(bytes, false, {}, shownName, fs::path(shownName).stem().string());
}

}  // namespace engine
