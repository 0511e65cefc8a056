/*
 * Finds what is in view each frame, sorts it into draw order and hands it to the renderer.
 * renderStage opens the frame: it sets up camera and light, has gather fill the opaque and
 * transparent lists through push, and draws them and the UI. finishFrame, run by a routine at the
 * end of the frame, adds the immediate labels, closes the frame and serves the screenshots;
 * frameOpen_ links the two. Draw items point at meshes, materials and poses instead of copying
 * them, so the buffers behind them must stay put until the lists are drawn.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/anim/skinned_mesh.h"
#include "engine/platform/slot_list.h"
#include "engine/render/mesh_lod.h"
#include "engine/render/particles.h"
#include "engine/render/static_batching.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/unseen.h"

namespace engine {

namespace {

// Meshes up to this size are merged per material for the frame, where at least kMinMerged of a
// material are in view.
constexpr size_t kSmallVertices = 64;
constexpr size_t kMinMerged = 8;

// Depths behind the camera count as 0, since a set sign bit would sort them after everything else.
// For example 1.0f has the bits 0x3F800000 and 2.0f has 0x40000000, so the nearer one gets the
// smaller key.
uint32_t floatKey(float depth) {
  // Non-negative floats order like their bits.
  depth = std::max(depth, 0.0f);
  uint32_t bits = 0;
  std::memcpy(&bits, &depth, sizeof bits);
  return bits;
}

// glm indexes by column first, so r0 to r3 are the matrix rows. A point's clip x is dot(r0, p) and
// its w is dot(r3, p), so x >= -w becomes dot(r3 + r0, p) >= 0; the other planes follow the same
// pattern, and the inside is the non-negative side. The planes are not normalised, which is enough
// for sign tests but not for distances.
void frustumPlanes(const Mat4& m, Vec4 out[6]) {
  const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  out[0] = r3 + r0;
  out[1] = r3 - r0;
  out[2] = r3 + r1;
  out[3] = r3 - r1;
  out[4] = r3 + r2;
  out[5] = r3 - r2;
}

// r is how far the box reaches along the plane's normal, so a box fails when even its innermost
// corner lies outside one plane. With n = (1, 0, 0), w = 1, centre x = -3 and extent 1, the sum is
// -3 + 1 + 1 = -1 and the box is out. A box beyond a corner of the frustum can still pass, which
// costs a draw but loses nothing visible.
bool insideFrustum(const Vec4 planes[6], const Bounds& b) {
  const Vec3 c = b.center(), e = b.extents();
  for (int i = 0; i < 6; ++i) {
    const Vec3 n(planes[i]);
    const float r = e.x * std::fabs(n.x) + e.y * std::fabs(n.y) + e.z * std::fabs(n.z);
    if (glm::dot(n, c) + planes[i].w + r < 0) return false;
  }
  return true;
}

}  // namespace

RenderSystem::RenderSystem(World& world) : world_(world), renderer_(std::make_unique<NullRenderer>()) {
  shadowMaterial_.color = Color::black();
  shadowMaterial_.vertexColors = true;
  shadowMaterial_.transparent = true;
  shadowMaterial_.unlit = true;
  shadowMaterial_.setAssetName("BlobShadow");
  particleMaterial_.vertexColors = true;
  particleMaterial_.transparent = true;
  particleMaterial_.unlit = true;
  particleMaterial_.setAssetName("Particles");
  shadowMesh_.name = "blob shadows";
  // The frame closes after every immediateUi hook has drawn its labels.
  struct Closer {
    // self is a parameter because a coroutine's frame keeps its parameters, while a lambda's
    // captures would go with the lambda.
    static Routine run(RenderSystem* self) {
      for (;;) {
        co_await EndOfFrame{};
        self->finishFrame();
      }
    }
  };
  endOfFrame_ = world_.routines().start(Closer::run(this));
}

// The routine holds a raw pointer to this system, so it has to stop before the system goes.
RenderSystem::~RenderSystem() { endOfFrame_.stop(); }

RenderSystem& RenderSystem::of(World& world) {
  if (auto* s = world.service<RenderSystem>()) return *s;
  return world.addService<RenderSystem>(world);
}

// Null is replaced by a NullRenderer, so renderer_ can be called without a check. Closing the
// frame keeps finishFrame from ending, on the new renderer, a frame that was begun on the old one;
// waiting screenshots stay queued.
void RenderSystem::setRenderer(std::unique_ptr<Renderer> renderer) {
  renderer_ = renderer ? std::move(renderer) : std::make_unique<NullRenderer>();
  frameOpen_ = false;
}

void RenderSystem::setViewport(int width, int height) {
  width_ = width;
  height_ = height;
}
// Width and height fall back to the screen separately, so a viewport may fix just one of them.
int RenderSystem::viewportWidth() const { return width_ > 0 ? width_ : Screen::width(); }
int RenderSystem::viewportHeight() const { return height_ > 0 ? height_ : Screen::height(); }

// A chosen camera that is switched off is passed over but not forgotten: once active again it
// takes over from the main camera.
render::Camera* RenderSystem::camera() {
  if (render::Camera* c = camera_.get(); c && c->isActiveAndEnabled()) return c;
  return render::mainCamera();
}

// This just queues the request. finishFrame captures it after the frame has ended, or renderStage
// answers it with an error when the renderer draws no frames.
void RenderSystem::requestScreenshot(std::string path, std::function<void(const std::string&)> done) {
  shots_.push_back({std::move(path), std::move(done)});
}

void RenderSystem::add(MeshRenderer& r) { slotInsert(meshRenderers_, r, &MeshRenderer::slot_); }
void RenderSystem::remove(MeshRenderer& r) { slotErase(meshRenderers_, r, &MeshRenderer::slot_); }
void RenderSystem::add(ParticleEmitter& e) { slotInsert(emitters_, e, &ParticleEmitter::slot_); }
void RenderSystem::remove(ParticleEmitter& e) { slotErase(emitters_, e, &ParticleEmitter::slot_); }
void RenderSystem::add(BlobShadow& s) { slotInsert(shadows_, s, &BlobShadow::slot_); }
void RenderSystem::remove(BlobShadow& s) { slotErase(shadows_, s, &BlobShadow::slot_); }
void RenderSystem::add(DirectionalLight& l) { lights_.push_back(&l); }
// std::remove keeps the order of the rest, which matters because renderStage uses the first active
// light in the list.
void RenderSystem::remove(DirectionalLight& l) { lights_.erase(std::remove(lights_.begin(), lights_.end(), &l), lights_.end()); }

// Ids come from a counter and not from the index, because dropBatch moves batches to other
// indices.
uint32_t RenderSystem::addBatch(std::unique_ptr<StaticBatch> batch) {
  batch->id = nextBatchId_++;
  const uint32_t id = batch->id;
  batches_.push_back(std::move(batch));
  return id;
}

// Members are released just where they still carry this batch's id, so one that has since joined
// another batch stays in it. The last batch moves into slot i, so a caller's loop must look at i
// again instead of advancing.
void RenderSystem::dropBatch(size_t i) {
  const StaticBatch& batch = *batches_[i];
  for (const auto& m : batch.members)
    if (MeshRenderer* r = m.renderer.get(); r && r->batch_ == batch.id) r->batch_ = 0;
  batches_[i] = std::move(batches_.back());
  batches_.pop_back();
}

int RenderSystem::removeBatches(const SceneObject& root) {
  int removed = 0;
  for (size_t i = 0; i < batches_.size();) {
    if (batches_[i]->root.get() == &root) {
      dropBatch(i);
      ++removed;
    } else {
      ++i;
    }
  }
  return removed;
}

// A batch stays while its root lives and at least one member carries its id. Members that are
// merely disabled still count as used; gather leaves them out of the draws.
void RenderSystem::sweepBatches() {
  for (size_t i = 0; i < batches_.size();) {
    const StaticBatch& batch = *batches_[i];
    bool used = false;
    if (batch.root)
      for (const auto& m : batch.members)
        if (const MeshRenderer* r = m.renderer.get(); r && r->batch_ == batch.id) {
          used = true;
          break;
        }
    if (used) ++i;
    else dropBatch(i);
  }
}

// Emitters are simulated whether in view or not; gather builds a mesh for those in view.
void RenderSystem::animationStage(float frameTime) {
  for (ParticleEmitter* e : emitters_) e->simulate(frameTime);
}

// Returns false when there is nothing to draw and no item was added; gatherShadows relies on this
// before it touches the last transparent item. An indexCount of 0 means the rest of the mesh from
// firstIndex on. mesh and skin are kept by pointer.
bool RenderSystem::push(const Mesh* mesh, const Material* material, const Mat4& model, const Bounds& worldBounds, const FrameSetup& frame,
                        const SceneObject* source, uint32_t firstIndex, uint32_t indexCount, const SkinPose* skin) {
  if (!mesh || mesh->indices.empty()) return false;
  if (!material) material = &Material::defaultMaterial();
  DrawItem item;
  item.mesh = mesh;
  item.material = material;
  item.model = model;
  item.firstIndex = firstIndex;
  item.indexCount = indexCount ? indexCount : static_cast<uint32_t>(mesh->indices.size()) - firstIndex;
  item.skin = skin;
  item.source = source;
  item.unseen = source && ui::Unseen::covers(*source);
  // The camera looks down negative z in view space, so the sign is turned to make depth grow with
  // distance.
  item.depth = -(frame.view * Vec4(worldBounds.center(), 1.0f)).z;
  if (material->transparent) {
    item.pass = RenderPass::Transparent;
    transparent_.push_back(item);
  } else {
    item.pass = RenderPass::Opaque;
    // The material id fills the high 32 bits and the depth the low 32, so draws group by material
    // first and run from near to far within one.
    item.sortKey = (static_cast<uint64_t>(material->id()) << 32) | floatKey(item.depth);
    opaque_.push_back(item);
  }
  return true;
}

void RenderSystem::gather(const FrameSetup& frame) {
  opaque_.clear();
  transparent_.clear();
  // The skinned and shadow passes called further down test against the same frustum_, so it has to
  // be set before them.
  frustumPlanes(frame.viewProjection, frustum_);

  small_.clear();
  for (MeshRenderer* r : meshRenderers_) {
    // Batched renderers are drawn through their batch below and would appear twice if they were
    // taken here too.
    if (r->isBatched() || !r->mesh) continue;
    const Mat4& model = r->transform().localToWorld();
    const Bounds b = r->mesh->bounds().transformed(model);
    if (!insideFrustum(frustum_, b)) continue;
    const Mesh& mesh = *r->mesh;
    const Material* material = r->material() ? r->material() : &Material::defaultMaterial();
    // Transparent meshes stay out because they need their own depth for sorting. A merged draw
    // copies no joints or morphs and has no source object, so skinned or morphing meshes stay out,
    // as do objects that Unseen covers, whose flag push reads from the source.
    if (!material->transparent && mesh.vertexCount() <= kSmallVertices && !mesh.indices.empty() && !mesh.isSkinned() &&
        mesh.morphs.empty() && !ui::Unseen::covers(r->object())) {
      small_.push_back({r, material, b, -(frame.view * Vec4(b.center(), 1.0f)).z});
      continue;
    }
    push(r->mesh.get(), material, model, b, frame, &r->object());
  }
  mergeSmall(frame);

  // Batches: one draw while every member shows, otherwise the runs between the hidden ones and
  // the ones out of view. A run's own bounds place it for sorting.
  for (const auto& owned : batches_) {
    const StaticBatch& batch = *owned;
    if (!batch.root || !insideFrustum(frustum_, batch.mesh->bounds())) continue;
    uint32_t runStart = 0, runCount = 0;
    Bounds runBounds;
    for (const auto& m : batch.members) {
      const MeshRenderer* r = m.renderer.get();
      const bool shows = r && r->batch_ == batch.id && r->isActiveAndEnabled() && insideFrustum(frustum_, m.bounds);
      // A run grows while the next visible member's indices follow on directly. With three members
      // of 36 indices and the middle one hidden, the draws are 0 to 35 and 72 to 107.
      if (shows && runCount && runStart + runCount == m.firstIndex) {
        runCount += m.indexCount;
        runBounds.encapsulate(m.bounds.min);
        runBounds.encapsulate(m.bounds.max);
        continue;
      }
      // Batch vertices are already in world space, hence the identity matrix.
      if (runCount) push(batch.mesh.get(), batch.material, Mat4(1.0f), runBounds, frame, nullptr, runStart, runCount);
      runCount = 0;
      if (shows) {
        runStart = m.firstIndex;
        runCount = m.indexCount;
        runBounds = m.bounds;
      }
    }
    // The last run has no later member to close it, so it is pushed here.
    if (runCount) push(batch.mesh.get(), batch.material, Mat4(1.0f), runBounds, frame, nullptr, runStart, runCount);
  }

  gatherSkinned(frame);

  // The first two rows of the view matrix are the camera's right and up axes in world space,
  // because a rotation's inverse is its transpose.
  const Vec3 right(frame.view[0][0], frame.view[1][0], frame.view[2][0]);
  const Vec3 up(frame.view[0][1], frame.view[1][1], frame.view[2][1]);
  for (ParticleEmitter* e : emitters_) {
    if (e->aliveCount() == 0 || !insideFrustum(frustum_, e->bounds())) continue;
    e->buildMesh(e->mesh_, right, up);
    push(&e->mesh_, e->material ? e->material : &particleMaterial_, Mat4(1.0f), e->mesh_.bounds(), frame, &e->object());
  }

  gatherShadows(frame);
}

// The forms are kept per source mesh, so characters that share a mesh share them, and the
// conversion runs once, when the mesh is first met. Null means the renderer has no mesh.
RenderSystem::SkinnedForms* RenderSystem::formsOf(const SkinnedMeshRenderer& r) {
  const SkinnedMesh* src = r.sharedMesh();
  if (!src) return nullptr;
  SkinnedForms& forms = skinnedMeshes_[src];
  if (!forms.full) {
    auto m = std::make_unique<Mesh>();
    m->name = src->name;
    m->positions = src->positions;
    m->normals = src->normals;
    m->colors.reserve(src->colors.size());
    for (const Vec4& c : src->colors) m->colors.emplace_back(c);
    m->uvs = src->uvs;
    m->indices = src->indices;
    m->joints.reserve(src->joints.size());
    for (const auto& j : src->joints) m->joints.emplace_back(j[0], j[1], j[2], j[3]);
    m->weights = src->weights;
    for (const BlendShape& b : src->blendShapes) m->morphs.push_back({b.name, b.positionDeltas, b.normalDeltas});
    if (m->normals.size() != m->positions.size()) m->recalculateNormals();
    // Model files may come in either handedness; the normals say which side is out.
    orientToNormals(*m);
    m->changed();
    forms.full = std::move(m);
  }
  return &forms;
}

void RenderSystem::mergeSmall(const FrameSetup& frame) {
  // A mesh of a few dozen vertices costs the rasteriser more in per-draw work than in vertices,
  // so where many share a material they are put into world space on the CPU and drawn as one,
  // nearest first (the order a draw of their own would have had). A few are left alone: then the
  // merge buys little, and they keep their own draws for tools and tests.
  std::sort(small_.begin(), small_.end(), [](const SmallItem& a, const SmallItem& b) {
    // Equal materials must end up side by side, as the loop below finds a group by walking until
    // the material changes.
    if (a.material != b.material) return a.material->id() < b.material->id();
    return a.depth < b.depth;
  });
  size_t slot = 0;
  for (size_t first = 0; first < small_.size();) {
    size_t end = first;
    while (end < small_.size() && small_[end].material == small_[first].material) ++end;
    // Seven of a material keep their own draws, eight are merged.
    if (end - first < kMinMerged) {
      for (size_t i = first; i < end; ++i) {
        const MeshRenderer& r = *small_[i].renderer;
        push(r.mesh.get(), small_[i].material, r.transform().localToWorld(), small_[i].bounds, frame, &r.object());
      }
      first = end;
      continue;
    }
    // merged_ holds pointers, so a Merged stays at its address when the vector grows; items pushed
    // for earlier groups point into it. The slots are reused from frame to frame, and with them
    // their vertex buffers.
    if (slot == merged_.size()) merged_.push_back(std::make_unique<Merged>());
    Merged& m = *merged_[slot++];
    Mesh& out = m.mesh;
    // The name is put together again only when the slot changes material, which spares a string
    // for every group and frame.
    if (m.material != small_[first].material) {
      m.material = small_[first].material;
      out.name = "merged " + m.material->assetName();
    }
    out.positions.clear();
    out.normals.clear();
    out.colors.clear();
    out.uvs.clear();
    out.indices.clear();
    Bounds bounds = small_[first].bounds;
    for (size_t i = first; i < end; ++i) {
      const Mesh& src = *small_[i].renderer->mesh;
      const Mat4& model = small_[i].renderer->transform().localToWorld();
      // The inverse transpose keeps normals perpendicular under uneven scale: with a scale of (2,
      // 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0) before it is normalised.
      const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
      // Source indices start at 0 in each mesh and are shifted past the vertices already copied:
      // after a first mesh of 24 vertices, index 0 of the second becomes 24.
      const auto base = static_cast<uint32_t>(out.positions.size());
      for (size_t v = 0; v < src.vertexCount(); ++v) {
        out.positions.push_back(Vec3(model * Vec4(src.positions[v], 1.0f)));
        // As the renderer would read it: a missing normal is up, in the mesh's own space.
        const Vec3 n = normalMatrix * (v < src.normals.size() ? src.normals[v] : Vec3(0, 1, 0));
        // A length of zero or NaN fails the comparison and gives up instead, so normalize is not
        // asked to divide by it.
        out.normals.push_back(glm::length(n) > 0 ? glm::normalize(n) : Vec3(0, 1, 0));
        out.colors.push_back(v < src.colors.size() ? src.colors[v] : Color::white());
        out.uvs.push_back(v < src.uvs.size() ? src.uvs[v] : Vec2(0.0f));
      }
      // A mirroring scale turns the winding over; put it back.
      const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
      // The bound drops an incomplete triangle at the end of the index list.
      for (size_t k = 0; k + 2 < src.indices.size(); k += 3) {
        out.indices.push_back(base + src.indices[k]);
        out.indices.push_back(base + src.indices[mirrored ? k + 2 : k + 1]);
        out.indices.push_back(base + src.indices[mirrored ? k + 1 : k + 2]);
      }
      bounds.encapsulate(small_[i].bounds.min);
      bounds.encapsulate(small_[i].bounds.max);
    }
    out.changed();
    push(&out, m.material, Mat4(1.0f), bounds, frame, nullptr);
    first = end;
  }
}

// Takes the coarsest form whose cells are still small enough on screen. For a character 2 units in
// size at scale 1, a 60 degree perspective view and 1080 pixels of height, pixelsPerUnit is about
// 935 / depth, so the three forms come in at depths of about 117, 234 and 468.
const Mesh* RenderSystem::formFor(SkinnedForms& forms, const Mat4& model, const Bounds& worldBounds, const FrameSetup& frame) {
  const Mesh& full = *forms.full;
  // Cells of a 64th, a 32nd and a 16th of the character's size; one is used once its cells come
  // out under a quarter of a pixel, where the clustered form draws the same pixels as the full one.
  constexpr float kCellFractions[3] = {1.0f / 64, 1.0f / 32, 1.0f / 16};
  constexpr float kMaxCellPixels = 0.25f;
  const Vec3 e = full.bounds().extents();
  const float size = 2.0f * std::max({e.x, e.y, e.z});
  // The largest axis scale is used, so that an uneven scale cannot make a cell seem smaller than
  // it is.
  const float scale = std::max({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
  // The nearest the character's box comes to the camera, along the view.
  const float depth = -(frame.view * Vec4(worldBounds.center(), 1.0f)).z - glm::length(worldBounds.extents());
  // The full mesh is used when the camera is inside or past the character's bounding sphere, when
  // the mesh has no extent or when the viewport has no height; the division by depth below needs
  // this.
  if (!(depth > 0) || size <= 0 || frame.height <= 0) return &full;
  const float pixelsPerUnit = frame.projection[1][1] * 0.5f * static_cast<float>(frame.height) / depth;
  const Mesh* chosen = &full;
  for (int k = 0; k < 3; ++k) {
    const float cell = size * kCellFractions[k];
    // The cells grow with k, so once one is too large the rest are as well.
    if (cell * scale * pixelsPerUnit > kMaxCellPixels) break;
    if (!forms.made[k]) {
      // Marked before the result is judged, so a form that is turned down is not clustered again
      // every frame.
      forms.made[k] = true;
      auto coarser = clusteredMesh(full, cell);
      // Not worth a form of its own unless it saves a good share of the vertices.
      const Mesh* finer = chosen;
      // The comparison is with the form chosen so far, and the new one needs under four fifths of
      // its vertices: against 1000, 799 is kept and 800 is not. A form turned down stays null, and
      // the finer one goes on being used.
      if (!coarser->indices.empty() && coarser->vertexCount() * 5 < finer->vertexCount() * 4) forms.coarser[k] = std::move(coarser);
    }
    if (forms.coarser[k]) chosen = forms.coarser[k].get();
  }
  return chosen;
}

void RenderSystem::gatherSkinned(const FrameSetup& frame) {
  // Skinned renderers belong to the animation service and do not register here: find them. A
  // type comparison a component keeps the walk cheap.
  skinnedFound_.clear();
  struct Walk {
    static void run(SceneObject& o, std::vector<SkinnedMeshRenderer*>& out) {
      // Returning here skips the whole subtree below an inactive object.
      if (!o.activeInHierarchy()) return;
      for (auto& c : o.components()) {
        const Component& component = *c;
        // typeid matches the exact class, which makes the static_cast valid; a class derived from
        // SkinnedMeshRenderer would not be found.
        if (typeid(component) == typeid(SkinnedMeshRenderer) && c->isActiveAndEnabled())
          out.push_back(static_cast<SkinnedMeshRenderer*>(c.get()));
      }
      for (Transform* child : o.transform().children()) run(child->object(), out);
    }
  };
  for (const auto& scene : world_.scenes().loaded())
    for (SceneObject* root : scene->roots()) Walk::run(*root, skinnedFound_);
  if (skinnedFound_.empty()) return;

  // All three arrays get their size before the loop, because push stores the address of a pose and
  // the pose points into the joint and weight arrays. Resizing one during the loop could leave
  // earlier items with dangling pointers. These two do not shrink, so the inner vectors keep their
  // memory.
  if (jointScratch_.size() < skinnedFound_.size()) {
    jointScratch_.resize(skinnedFound_.size());
    morphScratch_.resize(skinnedFound_.size());
  }
  poses_.resize(skinnedFound_.size());
  for (size_t i = 0; i < skinnedFound_.size(); ++i) {
    SkinnedMeshRenderer& r = *skinnedFound_[i];
    SkinnedForms* forms = formsOf(r);
    if (!forms) continue;
    const Mesh* mesh = forms->full.get();
    const Mat4& model = r.transform().localToWorld();
    // Bones move the vertices about; the bind-pose bounds, doubled, are a fair guess for sorting.
    Bounds b = mesh->bounds();
    const Vec3 c = b.center(), e = b.extents() * 2.0f;
    b = Bounds{c - e, c + e}.transformed(model);
    // An off-screen character would still cost the rasteriser its whole vertex stage, so it is
    // culled like a mesh; but a limb, or a ragdoll thrown well away from its object, can be in
    // view while the object is not, so the test also takes every bone with half the mesh's size
    // around it.
    if (!insideFrustum(frustum_, b)) {
      Bounds reach = b;
      const Vec3 half = mesh->bounds().transformed(model).extents();
      // The largest half extent is used on all axes, since a bone may be turned any way.
      const Vec3 around(std::max({half.x, half.y, half.z}));
      bool anyBone = false;
      if (mesh->isSkinned() && r.skeleton())
        for (const Ref<Transform>& bone : r.bones())
          if (const Transform* t = bone.get()) {
            const Vec3 p = t->position();
            reach.encapsulate(p - around);
            reach.encapsulate(p + around);
            anyBone = true;
          }
      // With no living bone to go by, the result of the first test stands.
      if (!anyBone || !insideFrustum(frustum_, reach)) continue;
    }
    mesh = formFor(*forms, model, b, frame);
    SkinPose& pose = poses_[i];
    // Entries are reused between frames, so last frame's joint pointer must go before a mesh
    // without a skeleton uses this one.
    pose = {};
    if (mesh->isSkinned() && r.skeleton()) {
      r.jointMatrices(jointScratch_[i]);
      pose.joints = jointScratch_[i].data();
      pose.jointCount = static_cast<int>(jointScratch_[i].size());
    }
    auto& weights = morphScratch_[i];
    weights.resize(mesh->morphs.size());
    // Blend shape weights are percentages on the component and fractions in the pose: 50 becomes
    // 0.5.
    for (size_t k = 0; k < weights.size(); ++k) weights[k] = r.blendShapeWeight(static_cast<int>(k)) / 100.0f;
    pose.morphWeights = weights.data();
    pose.morphCount = static_cast<int>(weights.size());
    const SkinMaterial* sm = r.object().getComponent<SkinMaterial>();
    push(mesh, sm && sm->material ? sm->material : nullptr, model, b, frame, &r.object(), 0, 0, &pose);
  }
}

// All shadows in view share one mesh and one draw. Each is a disc of 17 vertices, a centre and 16
// on the rim, whose opacity runs from the centre's value to 0 at the edge.
void RenderSystem::gatherShadows(const FrameSetup& frame) {
  if (shadows_.empty()) return;
  constexpr int kRim = 16;
  shadowMesh_.positions.clear();
  shadowMesh_.colors.clear();
  shadowMesh_.indices.clear();
  shadowMesh_.normals.clear();
  shadowMesh_.uvs.clear();
  const auto& probe = BlobShadow::groundProbe();
  for (BlobShadow* s : shadows_) {
    const Vec3 p = s->transform().position();
    float ground = s->groundHeight;
    if (probe) {
      float found = 0;
      // Where the probe finds no ground, the component's groundHeight stays in force.
      if (probe(p, found)) ground = found;
    }
    const float height = std::max(p.y - ground, 0.0f);
    // With a fadeHeight of 4 and the object 1 above the ground, fade is 0.75 and the radius below
    // is multiplied by 0.875. An object under the ground counts as height 0, and a fadeHeight of 0
    // or less turns fading off.
    const float fade = s->fadeHeight > 0 ? clamp01(1.0f - height / s->fadeHeight) : 1.0f;
    if (fade <= 0) continue;
    const Vec3 scale = s->transform().lossyScale();
    const float radius = s->radius * std::max(std::fabs(scale.x), std::fabs(scale.z)) * (0.5f + 0.5f * fade);
    // The small lift keeps the disc from lying at the same depth as a flat floor.
    const Vec3 centre(p.x, ground + 0.02f, p.z);
    if (!insideFrustum(frustum_, Bounds{centre - Vec3(radius, 0, radius), centre + Vec3(radius, 0, radius)})) continue;
    const auto base = static_cast<uint32_t>(shadowMesh_.positions.size());
    shadowMesh_.positions.push_back(centre);
    shadowMesh_.colors.push_back(Color(0, 0, 0, s->opacity * fade));
    for (int k = 0; k < kRim; ++k) {
      const float a = 2.0f * kPi * static_cast<float>(k) / kRim;
      shadowMesh_.positions.push_back(centre + Vec3(std::cos(a), 0, std::sin(a)) * radius);
      shadowMesh_.colors.push_back(Color(0, 0, 0, 0));
    }
    for (uint32_t k = 0; k < kRim; ++k) {
      shadowMesh_.indices.push_back(base);
      // The modulo closes the fan: at k = 15 the next rim point is the first again. The later
      // point is listed before the earlier one so that the triangle's normal points up.
      shadowMesh_.indices.push_back(base + 1 + (k + 1) % kRim);
      shadowMesh_.indices.push_back(base + 1 + k);
    }
  }
  shadowMesh_.changed();
  // When every shadow has faded or is out of view the mesh is empty and push adds nothing; back()
  // would then be some other item, or none at all.
  if (push(&shadowMesh_, &shadowMaterial_, Mat4(1.0f), shadowMesh_.bounds(), frame, nullptr))
    transparent_.back().depth = 1e30f;  // ground decals go under every other transparent
}

void RenderSystem::renderStage() {
  // Whether or not anything is drawn: a run without a renderer must not pile up dead batches.
  sweepBatches();
  ui::UiSystem& ui = ui::UiSystem::of(world_);
  if (!renderer_->drawsFrames()) {
    ui.setCollectImmediate(false);
    stats_ = {};
    std::vector<Shot> shots;
    // The queue is emptied before the callbacks run, so a callback that asks for another
    // screenshot adds to the new queue and not to the list being walked.
    shots.swap(shots_);
    for (Shot& s : shots)
      if (s.done) s.done("no renderer draws frames in this run");
    return;
  }
  FrameSetup f;
  f.width = viewportWidth();
  f.height = viewportHeight();
  const float aspect = f.height > 0 ? static_cast<float>(f.width) / static_cast<float>(f.height) : 1.0f;
  f.clearColor = clearColor;
  if (render::Camera* cam = camera()) {
    f.view = render::cameraView(*cam);
    f.projection = render::cameraProjection(*cam, aspect);
    f.cameraPosition = cam->transform().position();
    f.clearColor = render::cameraBackground(*cam);
  } else {
    // Without a camera the view is from (0, 1, -5) along positive z. The point (0, 1, 0) moves to
    // (0, 0, 5), and the z flip makes it (0, 0, -5), which is 5 units ahead in view space.
    f.view = glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::translate(Mat4(1.0f), Vec3(0, -1, 5));
    f.cameraPosition = Vec3(0, 1, -5);
    f.projection = glm::perspective(60.0f * kDeg2Rad, aspect, 0.3f, 500.0f);
  }
  f.viewProjection = f.projection * f.view;
  // This direction holds when no light is active; the light colour and the ambient then keep
  // FrameSetup's own defaults.
  f.lightDirection = glm::normalize(Vec3(0.3f, -1.0f, 0.5f));
  for (DirectionalLight* l : lights_) {
    if (!l->isActiveAndEnabled()) continue;
    f.lightDirection = l->transform().forward();
    f.lightColor = Color(l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 1);
    f.ambient = l->ambient;
    // One light serves the frame, so any later active ones have no effect.
    break;
  }

  gather(f);
  std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) { return a.sortKey < b.sortKey; });
  // Far items come first so that nearer ones blend over them. The sort is stable, so items of
  // equal depth keep the order in which they were gathered.
  std::stable_sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

  // Counts build up here and reach stats_ in finishFrame, so a reader of stats_ does not see a
  // half-counted frame.
  building_ = {};
  renderer_->beginFrame(f);
  frameOpen_ = true;
  // Opaque items go first, because transparent ones blend with what is already drawn.
  for (const auto* list : {&opaque_, &transparent_})
    for (const DrawItem& item : *list) {
      renderer_->draw(item);
      ++building_.drawCalls;
      building_.triangles += static_cast<int>(item.indexCount / 3);
    }
  ui_.clear();
  ui.build(ui_, f.viewProjection, f.cameraPosition, f.width, f.height);
  if (!ui_.empty()) {
    renderer_->drawUi(ui_);
    building_.drawCalls += static_cast<int>(ui_.batches().size());
    building_.triangles += static_cast<int>(ui_.indices().size() / 3);
  }
  // Leftover labels are dropped before collecting is turned on; what the hooks add from here on is
  // drawn by finishFrame.
  ui.immediate().clear();
  ui.setCollectImmediate(true);
}

// The routine calls this at every frame's end, also when renderStage opened no frame, and
// frameOpen_ makes that call do nothing.
void RenderSystem::finishFrame() {
  if (!frameOpen_) return;
  frameOpen_ = false;
  ui::UiSystem& ui = ui::UiSystem::of(world_);
  ui::UiDrawList& labels = ui.immediate();
  if (!labels.empty()) {
    renderer_->drawUi(labels);
    building_.drawCalls += static_cast<int>(labels.batches().size());
    building_.triangles += static_cast<int>(labels.indices().size() / 3);
  }
  renderer_->endFrame();
  labels.clear();
  stats_ = building_;
  std::vector<Shot> shots;
  shots.swap(shots_);
  for (Shot& s : shots) {
    std::string error;
    // done tells failure by a non-empty text, so a capture that fails without giving a reason gets
    // one here.
    if (!renderer_->captureFrame(s.path, &error) && error.empty()) error = "the frame could not be read";
    if (s.done) s.done(error);
  }
}

// The routine stops first, so finishFrame is not resumed on emptied lists. The draw lists are
// cleared along with the merged meshes and batches that their items point into.
void RenderSystem::shutdown() {
  endOfFrame_.stop();
  meshRenderers_.clear();
  emitters_.clear();
  shadows_.clear();
  lights_.clear();
  batches_.clear();
  small_.clear();
  merged_.clear();
  opaque_.clear();
  transparent_.clear();
  camera_.reset();
}

}  // namespace engine
