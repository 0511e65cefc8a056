#pragma once
// The render service: keeps what is drawable, and in the render stage turns it into the frame with
// the current renderer. Order of a frame, as tile-based phone GPUs like it:
//   1. opaque items, grouped by material (few state changes), front to back inside a group
//      (early depth rejection does the rest);
//   2. transparent items, back to front (blob shadows, particles, transparent materials);
//   3. the UI: world-space canvases, then screen-space ones, then immediate labels.
// Steps 1 and 2 and the retained UI are drawn in the render stage; immediate labels are drawn and
// the frame closed at the end of the frame, after every immediateUi hook ran.
//
// Nothing is submitted whose world bounds miss the camera's view: mesh renderers, static batch
// members (a batch draws the runs in view), skinned characters (by a bound that covers their
// bones), emitters and shadow discs. What is left is made cheap to draw: many small opaque meshes
// of one material go out as one merged draw, and characters small on screen use a clustered form.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/components.h"
#include "engine/render/renderer.h"
#include "engine/scene/world.h"
#include "engine/ui/draw_list.h"

namespace engine {

class ParticleEmitter;
class SkinnedMeshRenderer;
struct SkinnedMesh;
struct StaticBatch;

class RenderSystem : public EngineService {
 public:
  explicit RenderSystem(World& world);
  ~RenderSystem() override;

  // The world's render system, added on first use, with a null renderer.
  static RenderSystem& of(World& world);

  void setRenderer(std::unique_ptr<Renderer> renderer);
  Renderer& renderer() const { return *renderer_; }

  // Draw calls and triangles of the last frame drawn (zero with the null renderer).
  const FrameStats& lastFrameStats() const { return stats_; }

  // Pixels of the target; by default the UI's screen size.
  void setViewport(int width, int height);
  int viewportWidth() const;
  int viewportHeight() const;

  // The camera to draw from; by default the main camera.
  void setCamera(render::Camera* camera) { camera_ = camera; }
  render::Camera* camera();
  // Used when there is no camera.
  Color clearColor = Color::hex(0x8fd3ff);

  // Writes a PNG of this frame once it is complete (or of the next, when asked after the frame);
  // the result comes to `done` (empty error on success).
  void requestScreenshot(std::string path, std::function<void(const std::string& error)> done = {});

  void animationStage(float frameTime) override;
  void renderStage() override;
  void shutdown() override;

  // Registration, by the components themselves.
  void add(MeshRenderer& r);
  void remove(MeshRenderer& r);
  void add(ParticleEmitter& e);
  void remove(ParticleEmitter& e);
  void add(BlobShadow& s);
  void remove(BlobShadow& s);
  void add(DirectionalLight& l);
  void remove(DirectionalLight& l);

  // Static batches made by StaticBatching; the system owns them. A batch whose root is gone, or
  // which no renderer uses any more, is dropped in the next render stage.
  uint32_t addBatch(std::unique_ptr<StaticBatch> batch);
  // Drops the batches kept with `root` now; returns how many.
  int removeBatches(const SceneObject& root);
  const std::vector<std::unique_ptr<StaticBatch>>& batches() const { return batches_; }

  // Items of the last frame in submission order (kept for tools and tests).
  const std::vector<DrawItem>& lastOpaque() const { return opaque_; }
  const std::vector<DrawItem>& lastTransparent() const { return transparent_; }

 private:
  // A skinned mesh in the renderer's form, and coarser forms of it (see mesh_lod.h), each made the
  // first time a character is small enough on screen for it.
  struct SkinnedForms {
    std::unique_ptr<Mesh> full;
    std::unique_ptr<Mesh> coarser[3];
    bool made[3] = {};
  };
  void gather(const FrameSetup& frame);
  void gatherSkinned(const FrameSetup& frame);
  void gatherShadows(const FrameSetup& frame);
  void mergeSmall(const FrameSetup& frame);
  void finishFrame();
  void sweepBatches();
  void dropBatch(size_t index);
  SkinnedForms* formsOf(const SkinnedMeshRenderer& r);
  const Mesh* formFor(SkinnedForms& forms, const Mat4& model, const Bounds& worldBounds, const FrameSetup& frame);
  bool push(const Mesh* mesh, const Material* material, const Mat4& model, const Bounds& worldBounds, const FrameSetup& frame,
            const SceneObject* source, uint32_t firstIndex = 0, uint32_t indexCount = 0, const SkinPose* skin = nullptr);

  World& world_;
  std::unique_ptr<Renderer> renderer_;
  FrameStats stats_;
  FrameStats building_;
  int width_ = 0, height_ = 0;
  Ref<render::Camera> camera_;

  std::vector<MeshRenderer*> meshRenderers_;
  std::vector<ParticleEmitter*> emitters_;
  std::vector<BlobShadow*> shadows_;
  std::vector<DirectionalLight*> lights_;
  std::vector<std::unique_ptr<StaticBatch>> batches_;
  uint32_t nextBatchId_ = 1;

  std::vector<DrawItem> opaque_, transparent_;
  Vec4 frustum_[6];

  // Small opaque meshes that move (gate posts, plates), merged per material for the frame: see
  // mergeSmall. The meshes are kept from frame to frame so their buffers are reused.
  struct SmallItem {
    const MeshRenderer* renderer;
    const Material* material;
    Bounds bounds;
    float depth;
  };
  struct Merged {
    const Material* material = nullptr;
    Mesh mesh;
  };
  std::vector<SmallItem> small_;
  std::vector<std::unique_ptr<Merged>> merged_;

  // Skinned meshes in the renderer's form, made once per mesh; skinned meshes live as long as the
  // models they come from (until exit), so the address is a fair key.
  std::unordered_map<const SkinnedMesh*, SkinnedForms> skinnedMeshes_;
  std::vector<std::vector<Mat4>> jointScratch_;
  std::vector<std::vector<float>> morphScratch_;
  std::vector<SkinPose> poses_;
  std::vector<SkinnedMeshRenderer*> skinnedFound_;

  Mesh shadowMesh_;
  Material shadowMaterial_;
  Material particleMaterial_;

  ui::UiDrawList ui_;
  bool frameOpen_ = false;
  RoutineHandle endOfFrame_;
  struct Shot {
    std::string path;
    std::function<void(const std::string&)> done;
  };
  std::vector<Shot> shots_;
};

}  // namespace engine
