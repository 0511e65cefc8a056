/*
 * Holds a mesh renderer's state and deforms its vertices on the CPU. A mesh and a skeleton can
 * arrive in either order, and whichever comes second is checked against the first. Each call to
 * skin() starts again from the base mesh, adds the weighted blend shapes, then blends up to four
 * joint matrices per vertex. Configured references take a longer path: the codec resolves the text
 * to a model node, and created() later binds that node's mesh and finds its bones by name in the
 * scene.
 */
#include "engine/anim/skinned_mesh.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/anim/animator.h"
#include "engine/anim/content_file.h"
#include "engine/anim/model.h"
#include "engine/data/registry.h"
#include "engine/platform/log.h"
#include "engine/scene/scene_object.h"

namespace engine {

// Returns the first mismatch it meets. The deforming loops index these arrays by vertex without
// further size checks on most of them, so setMesh and setSkin both run this before accepting data.
std::string SkinnedMesh::problem(int jointCount) const {
  const size_t n = positions.size();
  auto sized = [n](size_t size) { return size == 0 || size == n; };
  if (!sized(normals.size())) return "the mesh has " + std::to_string(normals.size()) + " normals for " + std::to_string(n) + " vertices";
  if (!sized(colors.size())) return "the mesh has " + std::to_string(colors.size()) + " colours for " + std::to_string(n) + " vertices";
  if (!sized(uvs.size()))
    return "the mesh has " + std::to_string(uvs.size()) + " texture coordinates for " + std::to_string(n) + " vertices";
  if (!sized(joints.size()) || weights.size() != joints.size()) return "the mesh's joints and weights do not match its vertices";
  if (indices.size() % 3 != 0) return "the index count is not a multiple of 3";
  for (uint32_t i : indices)
    if (i >= n) return "index " + std::to_string(i) + " is beyond the " + std::to_string(n) + " vertices";
  if (jointCount >= 0)
    for (const auto& j : joints)
      for (uint16_t k : j)
        if (k >= jointCount) return "joint " + std::to_string(k) + " is beyond the skin's " + std::to_string(jointCount) + " bones";
  for (const BlendShape& b : blendShapes) {
    if (b.positionDeltas.size() != n || !sized(b.normalDeltas.size()))
      return "blend shape \"" + b.name + "\" does not have one delta per vertex";
  }
  for (const SubMesh& s : subMeshes)
    if (static_cast<size_t>(s.firstIndex) + s.indexCount > indices.size()) return "a sub-mesh reaches past the indices";
  return {};
}

// Checks before changing anything, so a throw leaves the old mesh and weights in place. The
// weights are rebuilt to hold one entry per blend shape, which skin() relies on; values set for
// the previous mesh are lost. A null mesh clears both.
void SkinnedMeshRenderer::setMesh(std::shared_ptr<const SkinnedMesh> shared) {
  if (shared) {
    const std::string problem = shared->problem(skeleton_ ? skeleton_->boneCount() : -1);
    if (!problem.empty()) throw std::invalid_argument("SkinnedMeshRenderer::setMesh: " + problem);
  }
  mesh_ = std::move(shared);
  weights_.clear();
  if (mesh_)
    for (const BlendShape& b : mesh_->blendShapes) weights_.push_back(std::clamp(b.defaultWeight, 0.0f, 100.0f));
}

// Keeps bones_ and the skeleton's bones the same length, because jointMatrices() walks them with
// one index. Both checks come before the assignments, so a throw leaves the old skin bound. A null
// skeleton drops the bones too.
void SkinnedMeshRenderer::setSkin(std::shared_ptr<const Skeleton> skeleton, std::vector<Ref<Transform>> bones) {
  if (skeleton && bones.size() != skeleton->bones.size())
    throw std::invalid_argument("SkinnedMeshRenderer::setSkin: " + std::to_string(bones.size()) + " transforms for a skeleton of " +
                                std::to_string(skeleton->bones.size()) + " bones");
  if (skeleton && mesh_) {
    const std::string problem = mesh_->problem(skeleton->boneCount());
    if (!problem.empty()) throw std::invalid_argument("SkinnedMeshRenderer::setSkin: " + problem);
  }
  skeleton_ = std::move(skeleton);
  bones_ = std::move(bones);
  if (!skeleton_) bones_.clear();
}

// Searches the tree once for each bone. A bone not found is kept as null, holding its place in the
// list, and a null skeleton unbinds the current skin and returns 0.
int SkinnedMeshRenderer::bindBones(std::shared_ptr<const Skeleton> skeleton, Transform& root) {
  std::vector<Ref<Transform>> found;
  int missing = 0;
  if (skeleton) {
    found.reserve(skeleton->bones.size());
    for (const Bone& b : skeleton->bones) {
      Transform* t = findBone(root, b.name);
      if (!t) ++missing;
      found.emplace_back(t);
    }
  }
  setSkin(std::move(skeleton), std::move(found));
  return missing;
}

void SkinnedMeshRenderer::setBlendShapeWeight(int index, float weight) {
  if (index < 0 || index >= blendShapeCount()) {
    log::error("SkinnedMeshRenderer on \"" + object().path() + "\": no blend shape " + std::to_string(index) + " (it has " +
               std::to_string(blendShapeCount()) + ")");
    return;
  }
  // NaN would poison every vertex it touches; it reads as no deformation instead.
  weights_[static_cast<size_t>(index)] = weight == weight ? std::clamp(weight, 0.0f, 100.0f) : 0.0f;
}

float SkinnedMeshRenderer::blendShapeWeight(int index) const {
  return index >= 0 && index < blendShapeCount() ? weights_[static_cast<size_t>(index)] : 0.0f;
}

int SkinnedMeshRenderer::blendShapeIndex(std::string_view name) const {
  if (!mesh_) return -1;
  for (size_t i = 0; i < mesh_->blendShapes.size(); ++i)
    if (mesh_->blendShapes[i].name == name) return static_cast<int>(i);
  return -1;
}

void SkinnedMeshRenderer::jointMatrices(std::vector<Mat4>& out) const {
  out.resize(bones_.size());
  if (bones_.empty()) return;
  // Relative to this object, so the renderer draws the result with this object's own matrix.
  const Mat4 toLocal = glm::inverse(transform().localToWorld());
  for (size_t i = 0; i < bones_.size(); ++i) {
    const Transform* bone = bones_[i].get();
    // Read from the right: mesh space to the bone's bind space, then to the world, then to this
    // object's space. The identity for a lost bone leaves its vertices where the mesh has them.
    out[i] = bone ? toLocal * bone->localToWorld() * skeleton_->bones[i].inverseBind : Mat4(1.0f);
  }
}

void SkinnedMeshRenderer::skin(std::vector<Vec3>& outPositions, std::vector<Vec3>& outNormals) {
  if (!mesh_) {
    outPositions.clear();
    outNormals.clear();
    return;
  }
  const SkinnedMesh& m = *mesh_;
  const size_t n = m.positions.size();
  const bool hasNormals = m.normals.size() == n && n > 0;
  outPositions.assign(m.positions.begin(), m.positions.end());
  if (hasNormals) outNormals.assign(m.normals.begin(), m.normals.end());
  else outNormals.clear();

  // Set when normals have had deltas added and so may no longer have unit length. It matters just
  // for the unskinned exit, as skinning normalizes by itself.
  bool bent = false;
  for (size_t s = 0; s < m.blendShapes.size(); ++s) {
    // From percent to a fraction: weight 50 gives 0.5, so a delta of 2 moves the vertex by 1.
    const float w = weights_[s] * 0.01f;
    if (w == 0.0f) continue;
    const BlendShape& shape = m.blendShapes[s];
    for (size_t i = 0; i < n; ++i) outPositions[i] += w * shape.positionDeltas[i];
    if (hasNormals && shape.normalDeltas.size() == n) {
      for (size_t i = 0; i < n; ++i) outNormals[i] += w * shape.normalDeltas[i];
      bent = true;
    }
  }

  if (m.joints.size() != n || bones_.empty()) {
    if (bent)
      for (Vec3& nrm : outNormals) nrm = glm::normalize(nrm);
    return;
  }

  jointMatrices(jointScratch_);
  const size_t jointCount = jointScratch_.size();
  normalScratch_.resize(jointCount);
  // The inverse transpose keeps normals perpendicular under non-uniform scale.
  for (size_t i = 0; i < jointCount; ++i) normalScratch_[i] = glm::transpose(glm::inverse(glm::mat3(jointScratch_[i])));

  for (size_t v = 0; v < n; ++v) {
    const auto& joint = m.joints[v];
    const Vec4& weight = m.weights[v];
    // Blending the matrices and transforming once is cheaper than transforming by each bone and
    // blending the results; linear blending makes the two the same.
    Mat4 blend(0.0f);
    glm::mat3 normalBlend(0.0f);
    float total = 0;
    for (int k = 0; k < 4; ++k) {
      const float w = weight[k];
      const size_t j = joint[static_cast<size_t>(k)];
      if (w <= 0.0f || j >= jointCount) continue;
      blend += w * jointScratch_[j];
      normalBlend += w * normalScratch_[j];
      total += w;
    }
    // Weights from 8-bit exports rarely sum to exactly one; a vertex with none stays put.
    if (total <= 0.0f) continue;
    // Reciprocals rather than divisions: those were most of this loop's time.
    const Vec3 pos(blend * Vec4(outPositions[v], 1.0f));
    // Dividing by the total makes up for weights that don't sum to one. With weights 0.5 and 0.25
    // on two identity matrices the blend gives 0.75 of the position, and 1 / 0.75 restores it.
    // Normals skip this, since they are normalized anyway.
    outPositions[v] = total == 1.0f ? pos : pos * (1.0f / total);
    if (hasNormals) {
      const Vec3 nrm = normalBlend * outNormals[v];
      const float len2 = glm::dot(nrm, nrm);
      // A normal that blends to zero length has no direction, so the one from before skinning
      // stays.
      if (len2 > 0.0f) outNormals[v] = nrm * (1.0f / std::sqrt(len2));
    }
  }
}

// Does nothing without a configured mesh, or when code has already set one, as Model::instantiate
// does.
void SkinnedMeshRenderer::created() {
  if (!mesh || mesh_) return;
  const Model& model = *mesh.model;
  const ModelNode& node = model.nodes[static_cast<size_t>(mesh.node)];
  const std::shared_ptr<const Skeleton> skeleton = node.skin >= 0 ? model.skins[static_cast<size_t>(node.skin)].skeleton : nullptr;
  // The old skin goes first; otherwise setMesh would check the new mesh's joints against the old
  // bone count.
  setSkin(nullptr, {});
  setMesh(model.meshes[static_cast<size_t>(node.mesh)]);
  if (!skeleton) return;
  Transform* root = rootBone.get();
  if (!root)
    if (Animator* a = object().getComponentInParent<Animator>()) root = &a->transform();
  // With neither a rootBone nor an Animator, the search starts at the parent, where sibling bones
  // can be found, or at this object if it is itself a root.
  if (!root) root = transform().parent() ? transform().parent() : &transform();
  if (const int missing = bindBones(skeleton, *root); missing > 0)
    log::warning("SkinnedMeshRenderer on \"" + object().path() + "\": " + std::to_string(missing) + " of " +
                 std::to_string(skeleton->boneCount()) + " bones not found below \"" + root->object().path() + "\"");
}

// Splits the text at the first '#': in "models/hero.gltf#Body" it sits at 16, so the file is the
// first 16 characters and the node name starts at 17. The code after each ctx.fail counts on it
// not returning, since a node of -1 would be used as an index. The result is filled in at the end,
// so a failure leaves it empty.
void FieldCodec<ModelMeshRef>::read(const Json& j, ModelMeshRef& out, LoadContext& ctx) {
  out = {};
  if (j.is_null()) return;
  if (!j.is_string()) ctx.fail("expected \"models/FILE.gltf#Node\", got " + jsonKindName(j));
  const std::string ref = j.get<std::string>();
  const size_t hash = ref.find('#');
  // Without a '#', hash is npos and substr takes the whole text as the file.
  const std::string file = ref.substr(0, hash);
  if (const std::string problem = anim_detail::contentPathProblem(file); !problem.empty()) ctx.fail(problem);
  std::shared_ptr<const Model> model;
  try {
    model = models::get(file);
  } catch (const ContentError& e) {
    // Matches the error's exact wording, so that text and this comparison must change together.
    // Other content errors pass through unchanged.
    if (e.problem() == "no such file") ctx.fail("no model file content/" + file);
    throw;
  }
  int node = -1;
  if (hash == std::string::npos) {
    // First in the order of the nodes array, which need not be the order of the tree.
    for (size_t i = 0; i < model->nodes.size() && node < 0; ++i)
      if (model->nodes[i].mesh >= 0) node = static_cast<int>(i);
    if (node < 0) ctx.fail("the model content/" + file + " has no mesh");
  } else {
    const std::string nodeName = ref.substr(hash + 1);
    node = model->findNode(nodeName);
    if (node < 0) ctx.fail("the model content/" + file + " has no node named \"" + nodeName + "\"");
    if (model->nodes[static_cast<size_t>(node)].mesh < 0) ctx.fail("the node \"" + nodeName + "\" of content/" + file + " has no mesh");
  }
  out.model = std::move(model);
  out.node = node;
}

// Only the configured fields are registered; created() derives the mesh, skeleton and bones from
// them.
void registerSkinnedMeshRenderer(TypeRegistry& r) {
  r.component<SkinnedMeshRenderer>("SkinnedMeshRenderer")
      .field("mesh", &SkinnedMeshRenderer::mesh)
      .field("rootBone", &SkinnedMeshRenderer::rootBone);
}

}  // namespace engine
