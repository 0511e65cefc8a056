/*
 * Draws meshes and UI batches through OpenGL and can save the drawn frame as a PNG. Meshes,
 * textures and gradient materials carry their own GPU objects, made on first use and refilled when
 * their version number moves on. A frame runs beginFrame, then draw calls, then drawUi, then
 * endFrame; beginFrame sets the camera and lights that the later draws rely on. Program, pass and
 * material are remembered between draws to skip repeated GL calls, so code that changes GL state
 * must keep those records in step. An epoch number ties GPU objects to the context they were made
 * in.
 */
#include "engine/render/gl_renderer.h"

#include <cstdio>
#include <stdexcept>

#include "engine/platform/files.h"
#include "engine/render/gl_platform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/ui/draw_list.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace engine {

namespace {

// GPU objects belong to one context. A renderer takes a fresh epoch; objects made under an older
// one are neither used nor deleted (their names mean nothing, or something else, now).
uint64_t gLiveEpoch = 0;
// Starts at 1 because a live epoch of 0 means no context is usable, and no renderer may ever match
// that.
uint64_t gNextEpoch = 1;

// Must equal the array length 8 of u_morphIndex and u_morphWeight in the vertex shader below; a
// larger value here would send more elements than the shader has room for.
constexpr int kMaxMorphs = 8;

// Both stores are read by texel number. A joint matrix takes four texels, one per column: with
// u_jointBase 10, joint 3 starts at (10 + 3) * 4 = 52. A morph target takes two texels per vertex:
// with 100 vertices, target 2 at vertex 5 reads (2 * 100 + 5) * 2 = 410 for position and 411 for
// normal, the layout upload() writes. gl_VertexID is the index value in an indexed draw, so it
// matches the vertex's place in the mesh. Morphs apply before skinning because their deltas are in
// the unposed mesh's space.
const char* kMeshVertex = R"(layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
layout(location = 4) in vec4 a_joints;
layout(location = 5) in vec4 a_weights;
uniform mat4 u_model;
uniform mat4 u_viewProj;
uniform mat3 u_normalMatrix;
uniform int u_jointBase;
uniform DataSampler u_joints;
uniform int u_morphCount;
uniform int u_morphIndex[8];
uniform float u_morphWeight[8];
uniform int u_vertexCount;
uniform DataSampler u_morphs;
out vec3 v_normal;
out vec4 v_color;
out vec2 v_uv;
mat4 joint(float index) {
  int b = (u_jointBase + int(index)) * 4;
  return mat4(fetchData(u_joints, b), fetchData(u_joints, b + 1), fetchData(u_joints, b + 2), fetchData(u_joints, b + 3));
}
void main() {
  vec3 p = a_position;
  vec3 n = a_normal;
#ifdef MORPHS
  for (int k = 0; k < u_morphCount; ++k) {
    int base = (u_morphIndex[k] * u_vertexCount + gl_VertexID) * 2;
    p += u_morphWeight[k] * fetchData(u_morphs, base).xyz;
    n += u_morphWeight[k] * fetchData(u_morphs, base + 1).xyz;
  }
#endif
  vec4 local = vec4(p, 1.0);
#ifdef SKINNED
  mat4 s = a_weights.x * joint(a_joints.x) + a_weights.y * joint(a_joints.y) + a_weights.z * joint(a_joints.z) + a_weights.w * joint(a_joints.w);
  local = s * local;
  n = mat3(s) * n;
#endif
  v_normal = u_normalMatrix * n;
  v_color = a_color;
  v_uv = a_uv;
  gl_Position = u_viewProj * (u_model * local);
}
)";

// The colour factors multiply, so white vertex colours or the white texture change nothing. The
// light term runs from 1 facing the light, through 0.5 * 0.5 = 0.25 side on, to 0 facing away,
// where just the ambient is left. Lighting touches rgb and leaves alpha alone. u_lightDir points
// the way the light travels and has to be of unit length for that range to hold.
const char* kMeshFragment = R"(in vec3 v_normal;
in vec4 v_color;
in vec2 v_uv;
uniform vec4 u_color;
uniform int u_vertexColors;
uniform int u_unlit;
uniform int u_gradient;
uniform sampler2D u_gradientTex;
uniform vec3 u_lightDir;
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
out vec4 o_color;
void main() {
  vec4 c = u_color;
  if (u_vertexColors != 0) c *= v_color;
  if (u_gradient != 0) c *= texture(u_gradientTex, vec2(0.5, clamp(v_uv.y, 0.0, 1.0)));
  if (u_unlit == 0) {
    vec3 n = normalize(v_normal);
    // Half-Lambert keeps the shadow side colourful, which suits the bright style.
    float d = dot(n, -u_lightDir) * 0.5 + 0.5;
    c.rgb *= u_ambient + u_lightColor * (d * d);
  }
  o_color = c;
}
)";

// Positions are in pixels with the origin at the bottom left: on an 800 by 600 screen, (0, 0)
// becomes (-1, -1) and (400, 300) becomes (0, 0). With w at 1, u_depth is already a normalised
// device depth, comparable with what the meshes wrote.
const char* kUiVertex = R"(layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_params;
uniform vec2 u_screen;
uniform float u_depth;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_params;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_params = a_params;
  gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, u_depth, 1.0);
}
)";

// v_params.x picks the mode, rounded so interpolation cannot drop it to the one below. Mode 1
// tints a texture; mode 2 treats the red channel as a distance, with its edge at y and softness z;
// any value outside 1 to 3 is flat colour. Mode 3 is a rounded box: v_uv is the offset from its
// centre, yz the half size, w the corner radius. For half size (50, 20) and radius 8, the point
// (50, 0) gives q = (8, -12) and dist = 8 + 0 - 8 = 0, so the edge gets alpha 0.5.
const char* kUiFragment = R"(in vec2 v_uv;
in vec4 v_color;
in vec4 v_params;
uniform sampler2D u_tex;
out vec4 o_color;
void main() {
  int mode = int(v_params.x + 0.5);
  vec4 c = v_color;
  if (mode == 1) {
    c *= texture(u_tex, v_uv);
  } else if (mode == 2) {
    float d = texture(u_tex, v_uv).r;
    c.a *= smoothstep(v_params.y - v_params.z, v_params.y + v_params.z, d);
  } else if (mode == 3) {
    vec2 q = abs(v_uv) - (v_params.yz - vec2(v_params.w));
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - v_params.w;
    c.a *= clamp(0.5 - dist, 0.0, 1.0);
  }
  if (c.a <= 0.002) discard;
  o_color = c;
}
)";

// Returns a shader the caller must delete. On failure the shader is deleted first and the driver's
// log, cut to fit the buffer, goes into the exception.
GLuint compile(GLenum type, const char* source) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error(std::string("a shader did not compile: ") + log);
  }
  return s;
}

// Every source starts with the platform's header, then `defines`.
GLuint link(const char* vs, const char* fs, const char* defines = "") {
  // The order matters: #version has to come before any other code, and the defines must precede
  // the #ifdef lines they switch.
  auto withDefines = [&](const char* source) { return std::string(gl_platform::shaderHeader()) + defines + source; };
  const std::string vsText = withDefines(vs), fsText = withDefines(fs);
  GLuint v = compile(GL_VERTEX_SHADER, vsText.c_str()), f = compile(GL_FRAGMENT_SHADER, fsText.c_str());
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader just marks it; GL frees it together with the program, so nobody
  // has to keep these names.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    glDeleteProgram(p);
    throw std::runtime_error(std::string("a shader did not link: ") + log);
  }
  return p;
}

// The GPU side of one Mesh, owned by mesh.gpu and therefore destroyed with the mesh or when
// upload() replaces it. That can happen after the renderer is gone, which is why the destructor
// checks the epoch before it calls GL. A skinVbo still at 0 is fine there, as glDeleteBuffers
// ignores zero names.
struct GlMesh final : GpuResource {
  uint64_t epoch = 0;
  GLuint vao = 0, vbo = 0, skinVbo = 0, ebo = 0;
  gl_platform::DataStore morphs;
  // vboBytes and eboBytes hold the size of the current stores, so upload() can tell whether new
  // data fits in place.
  size_t vboBytes = 0, skinBytes = 0, eboBytes = 0;
  ~GlMesh() override {
    if (epoch != gLiveEpoch) return;
    glDeleteVertexArrays(1, &vao);
    GLuint buffers[] = {vbo, skinVbo, ebo};
    glDeleteBuffers(3, buffers);
    gl_platform::destroy(morphs);
  }
};

// Serves both for Texture images and for the gradient strips of materials, with the same epoch
// rule as GlMesh.
struct GlTexture final : GpuResource {
  uint64_t epoch = 0;
  GLuint texture = 0;
  ~GlTexture() override {
    if (epoch == gLiveEpoch) glDeleteTextures(1, &texture);
  }
};

// One interleaved vertex, 36 bytes, for shader locations 0 to 3. The attribute pointers in
// upload() use these offsets, so a changed field needs its pointer changed too.
struct MeshVertex {
  float position[3];
  float normal[3];
  uint32_t color;
  float uv[2];
};

// Locations 4 and 5, kept in a buffer of their own so that static meshes do not carry 24 more
// bytes a vertex.
struct SkinVertex {
  uint16_t joints[4];
  float weights[4];
};

}  // namespace

// All GL state the renderer owns, plus its record of what is currently set in the context.
struct GlRenderer::Impl {
  // The context this renderer draws in; cached GPU objects with another epoch are made anew.
  uint64_t epoch = 0;
  struct Uniforms {
    GLint model, viewProj, normalMatrix, jointBase, joints, morphCount, morphIndex, morphWeight, vertexCount, morphs;
    GLint color, vertexColors, unlit, gradient, gradientTex, lightDir, lightColor, ambient;
  };
  // The mesh program in four builds: with or without skinning (bit 0) and morph targets (bit 1).
  // A software rasteriser pays for that code on every vertex even where a uniform would skip it:
  // the morph loop that runs no times cost about a fifth of level 10's frame, and the skinning a
  // static mesh does not need about as much again. Each draw takes the build it needs.
  static constexpr int kSkinnedBit = 1, kMorphsBit = 2;
  struct MeshProgram {
    GLuint id = 0;
    Uniforms u{};
  };
  MeshProgram meshPrograms[4];
  // Index of the mesh program in use. It and `u` change together in useMeshProgram, because
  // glUniform calls write to the program in use with locations taken from `u`.
  int currentProgram = 0;
  const Uniforms* u = &meshPrograms[0].u;
  GLuint uiProgram = 0;
  GLint uiScreen = -1, uiTex = -1, uiDepth = -1;
  GLuint uiVao = 0, uiVbo = 0, uiEbo = 0;
  size_t uiVboBytes = 0, uiEboBytes = 0;
  // One store shared by the skinned draws of a frame: each appends its matrices at jointUsed and
  // tells the shader where they begin.
  gl_platform::DataStore joints;
  size_t jointCapacity = 0;  // matrices
  size_t jointUsed = 0;
  GLuint whiteTexture = 0;
  gl_platform::DataStore empty;
  // The scratch vectors stay allocated between uploads, so repeated uploads of similar size do not
  // allocate again.
  std::vector<MeshVertex> vertexScratch;
  std::vector<SkinVertex> skinScratch;
  std::vector<Vec4> morphScratch;
  std::vector<uint8_t> pixels;
  FrameSetup frame;
  // What the last draw left set. A null material forces the next bindMaterial to send everything.
  const Material* lastMaterial = nullptr;
  RenderPass lastPass = RenderPass::Opaque;
  int width = 0, height = 0;

  GlMesh& upload(const Mesh& mesh);
  GLuint texture(const Texture& t);
  GLuint gradient(const Material& m);
  void bindMaterial(const Material& m);
  void setPass(RenderPass pass);
  void useMeshProgram(int index);
};

// Makes the mesh's GPU objects when it has none from this context, then refills them when the
// mesh's version differs from the one last uploaded. A change to the mesh that does not move its
// version is not seen here. The reference is good for as long as mesh.gpu keeps the object.
GlMesh& GlRenderer::Impl::upload(const Mesh& mesh) {
  auto* gm = dynamic_cast<GlMesh*>(mesh.gpu.get());
  if (!gm || gm->epoch != epoch) {
    auto made = std::make_unique<GlMesh>();
    made->epoch = epoch;
    glGenVertexArrays(1, &made->vao);
    glGenBuffers(1, &made->vbo);
    glGenBuffers(1, &made->ebo);
    gm = made.get();
    // This destroys an object from an older context; its destructor sees the old epoch and leaves
    // GL alone.
    mesh.gpu = std::move(made);
    // Zero stands for nothing uploaded yet, so a mesh whose version is 0 would return below with
    // empty buffers.
    mesh.gpuVersion = 0;
  }
  if (mesh.gpuVersion == mesh.version()) return *gm;
  mesh.gpuVersion = mesh.version();

  const size_t n = mesh.vertexCount();
  vertexScratch.resize(n);
  for (size_t i = 0; i < n; ++i) {
    MeshVertex& v = vertexScratch[i];
    const Vec3& p = mesh.positions[i];
    // Attribute arrays may be shorter than the positions: the rest get an upward normal, zero uv
    // and white, which leaves the material colour as it is.
    const Vec3 nn = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0, 1, 0);
    const Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0.0f);
    v = {{p.x, p.y, p.z}, {nn.x, nn.y, nn.z}, i < mesh.colors.size() ? packRgba8(mesh.colors[i]) : 0xffffffffu, {uv.x, uv.y}};
  }
  // The vertex array records the attribute pointers and the index buffer bound below, so it has to
  // be bound first; draw() then binds nothing else.
  glBindVertexArray(gm->vao);
  glBindBuffer(GL_ARRAY_BUFFER, gm->vbo);
  const size_t bytes = n * sizeof(MeshVertex);
  // Same size: overwrite in place; otherwise a new store (which also orphans the old one for
  // frames still in flight).
  if (bytes == gm->vboBytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertexScratch.data());
  else glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertexScratch.data(), GL_DYNAMIC_DRAW);
  gm->vboBytes = bytes;
  const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));

  if (mesh.isSkinned()) {
    skinScratch.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const auto& j = mesh.joints[i];
      // A vertex without weights follows its first joint fully. All-zero weights would collapse
      // it, since the shader sums weighted matrices.
      const Vec4 w = i < mesh.weights.size() ? mesh.weights[i] : Vec4(1, 0, 0, 0);
      skinScratch[i] = {{j.x, j.y, j.z, j.w}, {w.x, w.y, w.z, w.w}};
    }
    if (!gm->skinVbo) glGenBuffers(1, &gm->skinVbo);
    glBindBuffer(GL_ARRAY_BUFFER, gm->skinVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(SkinVertex)), skinScratch.data(), GL_STATIC_DRAW);
    const auto s = static_cast<GLsizei>(sizeof(SkinVertex));
    glEnableVertexAttribArray(4);
    // Not normalised, so joint 7 reaches the shader as 7.0 and casts back to 7.
    glVertexAttribPointer(4, 4, GL_UNSIGNED_SHORT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(SkinVertex, joints)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(SkinVertex, weights)));
  } else {
    // A mesh that was skinned at an earlier version may still have these enabled in its vertex
    // array.
    glDisableVertexAttribArray(4);
    glDisableVertexAttribArray(5);
  }

  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm->ebo);
  const size_t ibytes = mesh.indices.size() * sizeof(uint32_t);
  if (ibytes == gm->eboBytes) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), mesh.indices.data());
  else glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ibytes), mesh.indices.data(), GL_DYNAMIC_DRAW);
  gm->eboBytes = ibytes;
  // Unbound before anything else runs, so that a later index buffer binding cannot replace the one
  // recorded in this mesh's vertex array.
  glBindVertexArray(0);

  if (!mesh.morphs.empty()) {
    // Two texels a vertex a target: position delta, normal delta.
    morphScratch.assign(mesh.morphs.size() * n * 2, Vec4(0.0f));
    // Targets lie one after another, each n vertices long. With n = 100, target 1 at vertex 3
    // fills texels 206 and 207. A target with short position or normal arrays keeps the zeros,
    // meaning no change for those vertices.
    for (size_t t = 0; t < mesh.morphs.size(); ++t) {
      const MorphTarget& m = mesh.morphs[t];
      for (size_t i = 0; i < n; ++i) {
        if (i < m.positions.size()) morphScratch[(t * n + i) * 2] = Vec4(m.positions[i], 0);
        if (i < m.normals.size()) morphScratch[(t * n + i) * 2 + 1] = Vec4(m.normals[i], 0);
      }
    }
    if (!gm->morphs.texture) gl_platform::create(gm->morphs, morphScratch.size(), morphScratch.data(), false);
    else gl_platform::reallocate(gm->morphs, morphScratch.size(), morphScratch.data(), false);
  }
  return *gm;
}

// Returns the GL name of an up-to-date copy of `t`. It binds the texture just when it uploads, and
// then to the active unit, so callers still bind the result themselves.
GLuint GlRenderer::Impl::texture(const Texture& t) {
  auto* gt = dynamic_cast<GlTexture*>(t.gpu.get());
  if (!gt || gt->epoch != epoch) {
    auto made = std::make_unique<GlTexture>();
    made->epoch = epoch;
    glGenTextures(1, &made->texture);
    gt = made.get();
    t.gpu = std::move(made);
    t.gpuVersion = 0;
  }
  if (t.gpuVersion != t.version) {
    t.gpuVersion = t.version;
    glBindTexture(GL_TEXTURE_2D, gt->texture);
    // Rows are tightly packed. Under GL's default alignment of 4, a one-channel image 5 pixels
    // wide would be read 8 bytes a row and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One channel lands in red, which is where the UI shader's mode 2 reads its distance.
    const GLenum format = t.channels == 1 ? GL_RED : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, 0, t.channels == 1 ? GL_R8 : GL_RGBA8, t.width, t.height, 0, format, GL_UNSIGNED_BYTE, t.pixels.data());
    const GLint mag = t.linear ? GL_LINEAR : GL_NEAREST;
    // A mipmap filter on a texture without its mip levels makes it incomplete, so that filter is
    // chosen just when the levels are generated.
    GLint min = mag;
    if (t.mipmaps) {
      glGenerateMipmap(GL_TEXTURE_2D);
      min = t.linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return gt->texture;
}

// Like texture(), but for a material's gradient: a strip one texel wide whose height is the number
// of rows returned. The mesh shader samples it at the middle of its width with the vertex uv's y.
GLuint GlRenderer::Impl::gradient(const Material& m) {
  auto* gt = dynamic_cast<GlTexture*>(m.gpu.get());
  if (!gt || gt->epoch != epoch) {
    auto made = std::make_unique<GlTexture>();
    made->epoch = epoch;
    glGenTextures(1, &made->texture);
    gt = made.get();
    m.gpu = std::move(made);
    m.gpuVersion = 0;
  }
  if (m.gpuVersion != m.version()) {
    m.gpuVersion = m.version();
    const std::vector<uint32_t> rows = m.gradientPixels(64);
    glBindTexture(GL_TEXTURE_2D, gt->texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, static_cast<GLsizei>(rows.size()), 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps the filter at v = 0 and v = 1 from blending the first row with the last.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  return gt->texture;
}

// Sends a material to the program in use, so the program must be chosen first. Materials are
// compared by address: one edited between two successive draws that share it keeps its earlier
// values until something else is bound or a new frame starts.
void GlRenderer::Impl::bindMaterial(const Material& m) {
  if (lastMaterial == &m) return;
  lastMaterial = &m;
  glUniform4f(u->color, m.color.r, m.color.g, m.color.b, m.color.a);
  glUniform1i(u->vertexColors, m.vertexColors ? 1 : 0);
  glUniform1i(u->unlit, m.unlit ? 1 : 0);
  const bool hasGradient = !m.gradient.empty();
  glUniform1i(u->gradient, hasGradient ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  // Without a gradient the white texture is bound, so the sampler has a complete texture behind
  // it.
  glBindTexture(GL_TEXTURE_2D, hasGradient ? gradient(m) : whiteTexture);
}

// Switches to one of the four builds. Camera and light values need no resending, since beginFrame
// puts them in all four.
void GlRenderer::Impl::useMeshProgram(int index) {
  currentProgram = index;
  u = &meshPrograms[index].u;
  glUseProgram(meshPrograms[index].id);
  // Material uniforms are the program's own: the other one's may be stale.
  lastMaterial = nullptr;
}

// Changes blend, depth write and cull state when the pass differs from lastPass. It trusts that
// record, so code that sets these states directly has to restore them or update lastPass.
void GlRenderer::Impl::setPass(RenderPass pass) {
  if (pass == lastPass) return;
  lastPass = pass;
  if (pass == RenderPass::Transparent) {
    glEnable(GL_BLEND);
    // Alpha uses GL_ONE for the source so coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent surfaces are still hidden by opaque ones, but do not hide each other through the
    // depth buffer. Both their sides are drawn.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
  }
}

// Needs a current GL context, and throws when that context falls short or a shader fails to build.
GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {
  if (const std::string problem = gl_platform::contextProblem(); !problem.empty()) throw std::runtime_error(problem);
  Impl& d = *impl_;
  d.epoch = gNextEpoch++;
  // From here on, objects of an earlier renderer count as dead, and their destructors make no GL
  // calls.
  gLiveEpoch = d.epoch;
  if (const GLubyte* r = glGetString(GL_RENDERER)) name_ = reinterpret_cast<const char*>(r);

  // The loop index is the bit mask draw() computes: 0 plain, 1 skinned, 2 morphs, 3 both.
  for (int k = 0; k < 4; ++k) {
    std::string defines;
    if (k & Impl::kSkinnedBit) defines += "#define SKINNED 1\n";
    if (k & Impl::kMorphsBit) defines += "#define MORPHS 1\n";
    d.meshPrograms[k].id = link(kMeshVertex, kMeshFragment, defines.c_str());
  }
  d.uiProgram = link(kUiVertex, kUiFragment);
  // A uniform that a build leaves out gets location -1, which glUniform ignores, so the same calls
  // serve all four builds.
  for (Impl::MeshProgram& mp : d.meshPrograms) {
    const GLuint p = mp.id;
    Impl::Uniforms& u = mp.u;
    u.model = glGetUniformLocation(p, "u_model");
    u.viewProj = glGetUniformLocation(p, "u_viewProj");
    u.normalMatrix = glGetUniformLocation(p, "u_normalMatrix");
    u.jointBase = glGetUniformLocation(p, "u_jointBase");
    u.joints = glGetUniformLocation(p, "u_joints");
    u.morphCount = glGetUniformLocation(p, "u_morphCount");
    u.morphIndex = glGetUniformLocation(p, "u_morphIndex");
    u.morphWeight = glGetUniformLocation(p, "u_morphWeight");
    u.vertexCount = glGetUniformLocation(p, "u_vertexCount");
    u.morphs = glGetUniformLocation(p, "u_morphs");
    u.color = glGetUniformLocation(p, "u_color");
    u.vertexColors = glGetUniformLocation(p, "u_vertexColors");
    u.unlit = glGetUniformLocation(p, "u_unlit");
    u.gradient = glGetUniformLocation(p, "u_gradient");
    u.gradientTex = glGetUniformLocation(p, "u_gradientTex");
    u.lightDir = glGetUniformLocation(p, "u_lightDir");
    u.lightColor = glGetUniformLocation(p, "u_lightColor");
    u.ambient = glGetUniformLocation(p, "u_ambient");
    glUseProgram(p);
    // Sampler units are stored in the program, so setting them once is enough: 0 for the gradient,
    // 1 for joints, 2 for morphs.
    glUniform1i(u.gradientTex, 0);
    glUniform1i(u.joints, 1);
    glUniform1i(u.morphs, 2);
  }
  d.uiScreen = glGetUniformLocation(d.uiProgram, "u_screen");
  d.uiTex = glGetUniformLocation(d.uiProgram, "u_tex");
  d.uiDepth = glGetUniformLocation(d.uiProgram, "u_depth");
  glUseProgram(d.uiProgram);
  glUniform1i(d.uiTex, 0);

  const uint32_t white = 0xffffffffu;
  glGenTextures(1, &d.whiteTexture);
  glBindTexture(GL_TEXTURE_2D, d.whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
  // GL's default minifying filter expects mip levels, which this single texel does not have.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // Data samplers that a draw does not read still need something behind them.
  const Vec4 zero(0.0f);
  gl_platform::create(d.empty, 1, &zero, false);

  // A starting size in matrices, four texels each; draw() doubles it when a frame needs more.
  d.jointCapacity = 1024;
  gl_platform::create(d.joints, d.jointCapacity * 4, nullptr, true);

  glGenVertexArrays(1, &d.uiVao);
  glGenBuffers(1, &d.uiVbo);
  glGenBuffers(1, &d.uiEbo);
  // The buffers are bound while this vertex array is, so it remembers the index buffer and the
  // attribute layout. drawUi can then refill both buffers without setting pointers again.
  glBindVertexArray(d.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.uiEbo);
  const auto s = static_cast<GLsizei>(sizeof(ui::UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(ui::UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(ui::UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, reinterpret_cast<void*>(offsetof(ui::UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(ui::UiVertex, params)));
  glBindVertexArray(0);
}

// For when the context is gone before the renderer. With no live epoch, the destructors of the
// renderer, meshes and textures skip their GL deletes.
void glContextLost() { gLiveEpoch = 0; }

// Deletes GL objects only while this renderer's epoch is the live one, so its context must still
// be current then.
GlRenderer::~GlRenderer() {
  Impl& d = *impl_;
  if (gLiveEpoch == d.epoch) {
    for (const Impl::MeshProgram& mp : d.meshPrograms) glDeleteProgram(mp.id);
    glDeleteProgram(d.uiProgram);
    glDeleteVertexArrays(1, &d.uiVao);
    GLuint buffers[] = {d.uiVbo, d.uiEbo};
    glDeleteBuffers(2, buffers);
    glDeleteTextures(1, &d.whiteTexture);
    gl_platform::destroy(d.joints);
    gl_platform::destroy(d.empty);
    // Whatever meshes and textures still hold of this context must not touch the next one.
    gLiveEpoch = 0;
  }
}

// Starts a frame by setting the GL state in full rather than relying on what the last one left.
// Size, lights and camera come from `frame` and hold until the next call.
void GlRenderer::beginFrame(const FrameSetup& frame) {
  Impl& d = *impl_;
  d.frame = frame;
  d.width = frame.width;
  d.height = frame.height;
  // The joint store is filled from the start again each frame.
  d.jointUsed = 0;
  d.lastMaterial = nullptr;
  glBindFramebuffer(GL_FRAMEBUFFER, target_);
  glViewport(0, 0, frame.width, frame.height);
  glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1.0f);
  // glClear obeys the depth mask, which a transparent pass or the UI leaves off; without this line
  // the old depth would survive.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  // The view mirrors z, not x or y, so a face that is counter-clockwise for a viewer in the
  // left-handed world is counter-clockwise on screen too.
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  // Must agree with the blend, depth and cull state set just above, or setPass would skip a change
  // that is needed.
  d.lastPass = RenderPass::Opaque;

  // Uniforms belong to a program, and a draw may pick any of the four, so each gets the frame's
  // values.
  for (const Impl::MeshProgram& mp : d.meshPrograms) {
    glUseProgram(mp.id);
    glUniformMatrix4fv(mp.u.viewProj, 1, GL_FALSE, &frame.viewProjection[0][0]);
    glUniform3f(mp.u.lightDir, frame.lightDirection.x, frame.lightDirection.y, frame.lightDirection.z);
    glUniform3f(mp.u.lightColor, frame.lightColor.r, frame.lightColor.g, frame.lightColor.b);
    glUniform3f(mp.u.ambient, frame.ambient.r, frame.ambient.g, frame.ambient.b);
  }
  d.useMeshProgram(0);
  // Unit 1 serves the joints and unit 2 holds the placeholder until a morphing draw binds its own
  // deltas. Unit 0 is left active because material and texture binds expect it.
  glActiveTexture(GL_TEXTURE1);
  gl_platform::bind(d.joints);
  glActiveTexture(GL_TEXTURE2);
  gl_platform::bind(d.empty);
  glActiveTexture(GL_TEXTURE0);
}

// The order of steps matters: upload first, as the morph store it makes decides whether weights
// count; then the program, which the uniform calls write to; then pass and material. An item
// without a mesh or indices is skipped, but a drawn item needs a material.
void GlRenderer::draw(const DrawItem& item) {
  Impl& d = *impl_;
  if (!item.mesh || item.indexCount == 0) return;
  const Mesh& mesh = *item.mesh;
  GlMesh& gm = d.upload(mesh);
  const SkinPose* skin = item.skin;
  // Weights first: they pick the program.
  GLint morphIndex[kMaxMorphs];
  GLfloat morphWeight[kMaxMorphs];
  int morphs = 0;
  // Zero weights are dropped so the shader loop stays short: weights 0, 0.5, 0, 1 become indices
  // 1, 3 with weights 0.5, 1 and a count of 2. Non-zero weights past the eighth are ignored.
  if (skin && gm.morphs.texture)
    for (int k = 0; k < skin->morphCount && morphs < kMaxMorphs; ++k)
      if (skin->morphWeights[k] != 0) {
        morphIndex[morphs] = k;
        morphWeight[morphs] = skin->morphWeights[k];
        ++morphs;
      }
  const bool skinned = skin && skin->jointCount > 0 && mesh.isSkinned();
  const int program = (skinned ? Impl::kSkinnedBit : 0) | (morphs ? Impl::kMorphsBit : 0);
  if (program != d.currentProgram) d.useMeshProgram(program);
  d.setPass(item.pass);
  d.bindMaterial(*item.material);
  glUniformMatrix4fv(d.u->model, 1, GL_FALSE, &item.model[0][0]);
  // The inverse transpose keeps normals perpendicular under uneven scale: a model stretched 2
  // times in x scales normal x by 0.5. The matrix must be invertible, so a zero scale on an axis
  // gives no usable normals.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
  glUniformMatrix3fv(d.u->normalMatrix, 1, GL_FALSE, &normalMatrix[0][0]);

  if (skinned) {
    const auto count = static_cast<size_t>(skin->jointCount);
    // With 1000 of 1024 matrices used, a skin of 60 needs 1060, so the capacity doubles to 2048.
    // Writing restarts at 0 because the new store holds nothing that an earlier draw needs.
    if (d.jointUsed + count > d.jointCapacity) {
      // A new store; draws already issued keep the old one.
      while (d.jointUsed + count > d.jointCapacity) d.jointCapacity *= 2;
      d.jointUsed = 0;
      gl_platform::reallocate(d.joints, d.jointCapacity * 4, nullptr, true);
    }
    // Offsets here are in texels, four a matrix, while u_jointBase counts matrices and the shader
    // multiplies by 4.
    gl_platform::update(d.joints, d.jointUsed * 4, count * 4, skin->joints);
    glUniform1i(d.u->jointBase, static_cast<GLint>(d.jointUsed));
    d.jointUsed += count;
  }
  if (morphs) {
    glUniform1iv(d.u->morphIndex, morphs, morphIndex);
    glUniform1fv(d.u->morphWeight, morphs, morphWeight);
    // The shader steps from target to target by this count, so it has to be the one upload() laid
    // the deltas out with.
    glUniform1i(d.u->vertexCount, static_cast<GLint>(mesh.vertexCount()));
    glUniform1i(d.u->morphCount, morphs);
    glActiveTexture(GL_TEXTURE2);
    gl_platform::bind(gm.morphs);
    glActiveTexture(GL_TEXTURE0);
  }

  glBindVertexArray(gm.vao);
  // An unseen item goes through the whole draw but writes neither colour nor depth.
  if (item.unseen) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);
  }
  // The last argument is a byte offset into the index buffer: firstIndex 6 starts at byte 24.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(item.indexCount), GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(static_cast<uintptr_t>(item.firstIndex) * sizeof(uint32_t)));
  if (item.unseen) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Restores the depth write that belongs to the item's pass, since setPass does nothing while
    // the pass stays the same.
    glDepthMask(item.pass == RenderPass::Opaque ? GL_TRUE : GL_FALSE);
  }
}

// Draws the list's batches in order over the frame, blended and without writing depth. Pixel
// positions are scaled by the size given to beginFrame, so that must have run.
void GlRenderer::drawUi(const ui::UiDrawList& list) {
  Impl& d = *impl_;
  if (list.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(d.uiProgram);
  glUniform2f(d.uiScreen, static_cast<float>(d.width), static_cast<float>(d.height));
  glBindVertexArray(d.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, d.uiVbo);
  const size_t vbytes = list.vertices().size() * sizeof(ui::UiVertex);
  // Fresh stores on each call, so draws already issued from the previous contents are not
  // disturbed or waited for.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vbytes), list.vertices().data(), GL_STREAM_DRAW);
  const size_t ibytes = list.indices().size() * sizeof(uint32_t);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ibytes), list.indices().data(), GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0);
  // Mirrors whether GL's depth test is on, so it is switched just where neighbouring batches
  // differ.
  bool depthTest = false;
  glUniform1f(d.uiDepth, 0.0f);
  for (const ui::UiBatch& b : list.batches()) {
    if (b.depthTested != depthTest) {
      depthTest = b.depthTested;
      if (depthTest) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
      } else {
        glDisable(GL_DEPTH_TEST);
      }
    }
    glUniform1f(d.uiDepth, b.depthTested ? b.depth : 0.0f);
    const GLboolean show = b.unseen ? GL_FALSE : GL_TRUE;
    glColorMask(show, show, show, show);
    // A batch without a texture gets the white one, so sampling it leaves the vertex colour
    // unchanged.
    glBindTexture(GL_TEXTURE_2D, b.texture ? d.texture(*b.texture) : d.whiteTexture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
  }
  glBindVertexArray(0);
  // Back to the mesh state for anything drawn after.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glUseProgram(d.meshPrograms[d.currentProgram].id);
  // Blending on, depth writes off and culling off is exactly the transparent state, so recording
  // it makes a following opaque draw switch everything back.
  d.lastPass = RenderPass::Transparent;
  d.lastMaterial = nullptr;
}

void GlRenderer::endFrame() { glBindVertexArray(0); }

void GlRenderer::finish() { glFinish(); }

// Reads the target's pixels back and writes them as a PNG; false with a message in `error`, when
// given, if that fails. For the window it reads the back buffer, whose contents are undefined
// after a swap, so capture before presenting.
bool GlRenderer::captureFrame(const std::string& path, std::string* error) {
  Impl& d = *impl_;
  if (d.width <= 0 || d.height <= 0) {
    if (error) *error = "no frame has been drawn yet";
    return false;
  }
  d.pixels.resize(static_cast<size_t>(d.width) * static_cast<size_t>(d.height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, target_);
  if (target_ == 0) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, d.width, d.height, GL_RGBA, GL_UNSIGNED_BYTE, d.pixels.data());
  // The window's alpha is whatever blending left there; a screenshot is opaque.
  for (size_t i = 3; i < d.pixels.size(); i += 4) d.pixels[i] = 255;
  return writePng(path, d.width, d.height, d.pixels, error);
}

// `rgba` must hold width * height * 4 bytes, with both sizes at least 1. The image is encoded in
// memory first, so an encoding failure leaves a file already at `path` untouched.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string* error) {
  // Bottom row first in memory; PNG wants the top row first: start at the last row, negative stride.
  const int stride = width * 4;
  // For a 2 by 3 image the stride is 8 and the last row starts at byte 16; stepping by -8 then
  // reads the rows at 16, 8 and 0.
  const uint8_t* last = rgba.data() + static_cast<size_t>(height - 1) * static_cast<size_t>(stride);
  std::string png;
  auto append = [](void* out, void* data, int size) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 4, last, -stride)) {
    if (error) *error = "cannot write " + path + ": the image could not be encoded";
    return false;
  }
  // The same replacement as the preferences file's: a FIFO or device at the path is refused, not
  // renamed away, and a link keeps pointing at the new image.
  if (const std::string failure = files::replaceFile(path, png); !failure.empty()) {
    if (error) *error = "cannot write " + path + ": " + failure;
    return false;
  }
  return true;
}

}  // namespace engine
