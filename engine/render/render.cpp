/*
 * Turns the mesh entries of content into Mesh objects and tells the type registry which render
 * components, fields and operations content can name. The codec's read tells three forms apart: a
 * bare primitive name goes to unitPrimitive, another string goes to meshFromModel as a model path,
 * and an object has its keys checked before a primitive is built from its measures. The lines
 * after a ctx.fail call take the check as passed, so they count on fail not returning.
 */
#include "engine/render/render.h"

#include <map>

#include "engine/anim/model.h"
#include "engine/data/registry.h"

namespace engine {

namespace {

// A missing key gives the fallback unchecked, so a caller's fallback has to be above 0 itself.
float numberOr(const Json& j, const char* key, float fallback, LoadContext& ctx) {
  if (!j.contains(key)) return fallback;
  LoadContext::Step step(ctx, key);
  float v = fallback;
  FieldCodec<float>::read(j[key], v, ctx);
  // The negated comparison also refuses NaN, which a test for v <= 0 would let through.
  if (!(v > 0)) ctx.fail("a measure of a primitive is above 0");
  return v;
}

// Null means "not a primitive", and read takes that as the cue to try the string as a model path.
// The match is exact, so "Box" gives null.
MeshPtr unitPrimitive(const std::string& name) {
  if (name == "box") return primitives::box();
  if (name == "sphere") return primitives::sphere();
  if (name == "capsule") return primitives::capsule();
  if (name == "cylinder") return primitives::cylinder();
  if (name == "plane") return primitives::plane();
  if (name == "quad") return primitives::quad();
  return nullptr;
}

}  // namespace

// The cache key is the whole reference, so "a/b.gltf" and "a/b.gltf#Ramp" get separate meshes even
// where both lead to the same node. Callers with the same reference share one Mesh, and a change
// to it shows for all of them. A reference that throws is not cached and is tried afresh next
// time.
MeshPtr meshFromModel(const std::string& reference) {
  static std::map<std::string, MeshPtr> cache;
  if (auto it = cache.find(reference); it != cache.end()) return it->second;
  // Without a '#', hash is npos and substr(0, npos) takes the whole reference as the file.
  const size_t hash = reference.find('#');
  const std::string file = reference.substr(0, hash);
  const std::shared_ptr<const Model> model = models::get(file);
  int node = -1;
  if (hash != std::string::npos) {
    node = model->findNode(reference.substr(hash + 1));
    if (node < 0) throw ContentError("content/" + file, "", "no node named \"" + reference.substr(hash + 1) + "\"");
  } else {
    // With no node named, the first node in the model's order that carries a mesh is taken; if
    // there is none, node stays -1 and the next check throws.
    for (size_t i = 0; i < model->nodes.size() && node < 0; ++i)
      if (model->nodes[i].mesh >= 0) node = static_cast<int>(i);
  }
  // The node < 0 test must come first, as it keeps nodes from being indexed with -1.
  if (node < 0 || model->nodes[static_cast<size_t>(node)].mesh < 0) throw ContentError("content/" + file, "", "the node has no mesh");
  const SkinnedMesh& src = *model->meshes[static_cast<size_t>(model->nodes[static_cast<size_t>(node)].mesh)];
  auto m = std::make_shared<Mesh>();
  m->name = src.name;
  m->positions = src.positions;
  m->normals = src.normals;
  for (const Vec4& c : src.colors) m->colors.emplace_back(c);
  m->uvs = src.uvs;
  m->indices = src.indices;
  // Missing or partial normals are made anew before orientToNormals, which goes by them.
  if (m->normals.size() != m->positions.size()) m->recalculateNormals();
  orientToNormals(*m);
  m->changed();
  cache[reference] = m;
  return m;
}

void FieldCodec<MeshPtr>::read(const Json& j, MeshPtr& out, LoadContext& ctx) {
  out.reset();
  if (j.is_null()) return;
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    // A miss leaves out null and falls through to the path checks.
    if ((out = unitPrimitive(s))) return;
    // The slash tells a path from a misspelt primitive: "bx" gets the message with the list of
    // primitives and not one about a file. A model reference therefore needs a folder in it.
    if (s.find('/') == std::string::npos)
      ctx.fail("\"" + s + "\" is neither a primitive (box, sphere, capsule, cylinder, plane, quad) nor a model path");
    // s[0] exists, because the check above has found a slash in s. Two dots in a row are refused
    // anywhere, even inside a file name.
    if (s[0] == '/' || s.find("..") != std::string::npos) ctx.fail("\"" + s + "\" is not a path below content/");
    try {
      out = meshFromModel(s);
    } catch (const ContentError& e) {
      ctx.fail(e.what());
    }
    return;
  }
  if (!j.is_object() || !j.contains("primitive") || !j["primitive"].is_string())
    ctx.fail("expected a mesh: a primitive name, {\"primitive\": name, ...measures} or a model path, got " + jsonKindName(j));
  const std::string p = j["primitive"].get<std::string>();
  // One list serves all the primitives, so a measure the chosen one does not read, such as a box's
  // "radius", passes here and has no effect. A new measure has to be added to the list before read
  // can use it.
  for (auto it = j.begin(); it != j.end(); ++it) {
    static const char* known[] = {"primitive", "size", "radius", "height", "width", "depth", "subdivisions", "segments"};
    if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) == std::end(known)) {
      LoadContext::Step step(ctx, it.key());
      ctx.fail("unknown measure \"" + it.key() + "\" of a primitive");
    }
  }
  int segments = 24;
  if (j.contains("segments")) {
    LoadContext::Step step(ctx, "segments");
    FieldCodec<int>::read(j["segments"], segments, ctx);
    if (segments < 3 || segments > 256) ctx.fail("segments go from 3 to 256");
  }
  if (p == "box") {
    Vec3 size(1.0f);
    if (j.contains("size")) {
      LoadContext::Step step(ctx, "size");
      FieldCodec<Vec3>::read(j["size"], size, ctx);
      if (!(size.x > 0 && size.y > 0 && size.z > 0)) ctx.fail("a box's size is above 0 on every axis");
    }
    out = primitives::box(size);
  } else if (p == "sphere") {
    // The last argument is two thirds of the segments but at least 3: 24 segments give 16, and 3
    // segments give 2, which is raised to 3.
    out = primitives::sphere(numberOr(j, "radius", 0.5f, ctx), segments, std::max(segments * 2 / 3, 3));
  } else if (p == "capsule") {
    out = primitives::capsule(numberOr(j, "radius", 0.5f, ctx), numberOr(j, "height", 2.0f, ctx), segments);
  } else if (p == "cylinder") {
    out = primitives::cylinder(numberOr(j, "radius", 0.5f, ctx), numberOr(j, "height", 2.0f, ctx), segments);
  } else if (p == "plane") {
    int sub = 1;
    if (j.contains("subdivisions")) {
      LoadContext::Step step(ctx, "subdivisions");
      FieldCodec<int>::read(j["subdivisions"], sub, ctx);
      if (sub < 1 || sub > 256) ctx.fail("subdivisions go from 1 to 256");
    }
    out = primitives::plane(numberOr(j, "width", 10.0f, ctx), numberOr(j, "depth", 10.0f, ctx), sub);
  } else if (p == "quad") {
    out = primitives::quad(numberOr(j, "width", 1.0f, ctx), numberOr(j, "height", 1.0f, ctx));
  } else {
    LoadContext::Step step(ctx, "primitive");
    ctx.fail("unknown primitive \"" + p + "\"; there are box, sphere, capsule, cylinder, plane and quad");
  }
}

// Calling this again is harmless: once MeshRenderer is known, nothing is registered a second time.
// The "material" field binds to the member itself, while the SetMaterial operation goes through
// setMaterial.
void registerRenderTypes(TypeRegistry& r) {
  if (r.find("MeshRenderer")) return;
  registerMaterial(r);
  r.component<MeshRenderer>("MeshRenderer")
      .field("mesh", &MeshRenderer::mesh)
      .field("material", &MeshRenderer::material_)
      .opFn("SetMaterial", [](MeshRenderer& m, Material* mat) { m.setMaterial(mat); });
  r.component<DirectionalLight>("DirectionalLight")
      .field("color", &DirectionalLight::color)
      .field("intensity", &DirectionalLight::intensity)
      .field("ambient", &DirectionalLight::ambient);
  r.component<StaticBatchRoot>("StaticBatchRoot");
  r.component<SkinMaterial>("SkinMaterial").field("material", &SkinMaterial::material);
  r.component<BlobShadow>("BlobShadow")
      .field("radius", &BlobShadow::radius)
      .field("opacity", &BlobShadow::opacity)
      .field("groundHeight", &BlobShadow::groundHeight)
      .field("fadeHeight", &BlobShadow::fadeHeight);
  r.component<ParticleEmitter>("ParticleEmitter")
      .field("emissionRate", &ParticleEmitter::emissionRate)
      .field("burstCount", &ParticleEmitter::burstCount)
      .field("lifetime", &ParticleEmitter::lifetime)
      .field("startSpeed", &ParticleEmitter::startSpeed)
      .field("spread", &ParticleEmitter::spread)
      .field("startSize", &ParticleEmitter::startSize)
      .field("endSize", &ParticleEmitter::endSize)
      .field("colorOverLife", &ParticleEmitter::colorOverLife)
      .field("gravity", &ParticleEmitter::gravity)
      .field("maxParticles", &ParticleEmitter::maxParticles)
      .field("playOnAwake", &ParticleEmitter::playOnAwake)
      .field("material", &ParticleEmitter::material)
      .op("Play", &ParticleEmitter::play)
      .op("Stop", &ParticleEmitter::stop)
      .op("Clear", &ParticleEmitter::clear)
      .opFn("SetEmissionRate", [](ParticleEmitter& e, float rate) { e.setEmissionRate(rate); });
}

}  // namespace engine
