#pragma once
// The renderer interface. The render system decides what is drawn and in which order (culling,
// sorting, batching); a renderer only turns the ordered items into pixels. So the order rules are
// checked on a recording renderer, and the null renderer of headless runs costs nothing.
#include <cstdint>
#include <string>

#include "engine/platform/math.h"
#include "engine/ui/color.h"

namespace engine {

class Material;
class Mesh;
class SceneObject;

namespace ui {
class UiDrawList;
}

struct FrameSetup {
  int width = 0;
  int height = 0;
  Mat4 view{1.0f};
  Mat4 projection{1.0f};
  Mat4 viewProjection{1.0f};
  Vec3 cameraPosition{0.0f};
  Color clearColor = Color::black();
  Vec3 lightDirection{0, -1, 0};  // the way the light travels
  Color lightColor = Color::white();
  Color ambient{0.4f, 0.4f, 0.45f, 1};
};

// Bones and blend shapes of one skinned draw, valid until the frame ends.
struct SkinPose {
  const Mat4* joints = nullptr;  // mesh space (bind) to the object's local space (now)
  int jointCount = 0;
  const float* morphWeights = nullptr;  // 0..1, one per morph target of the mesh
  int morphCount = 0;
};

enum class RenderPass : uint8_t { Opaque, Transparent };

struct DrawItem {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  Mat4 model{1.0f};
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  const SkinPose* skin = nullptr;
  RenderPass pass = RenderPass::Opaque;
  float depth = 0;  // view distance, for sorting
  uint64_t sortKey = 0;
  const SceneObject* source = nullptr;  // for tools and tests; a batch has none
  bool unseen = false;                  // drawn without writing a pixel (see ui::Unseen)
};

struct FrameStats {
  int drawCalls = 0;
  int triangles = 0;
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  // False for a renderer that draws nothing: the render system then skips the frame's work.
  virtual bool drawsFrames() const { return true; }
  virtual void beginFrame(const FrameSetup& frame) = 0;
  virtual void draw(const DrawItem& item) = 0;
  virtual void drawUi(const ui::UiDrawList& list) = 0;
  virtual void endFrame() = 0;
  // Writes the frame just drawn as a PNG. Returns false with a reason when it cannot.
  virtual bool captureFrame(const std::string& path, std::string* error) {
    if (error) *error = "this renderer keeps no pixels";
    (void)path;
    return false;
  }
};

// Headless: does nothing and counts nothing.
class NullRenderer final : public Renderer {
 public:
  bool drawsFrames() const override { return false; }
  void beginFrame(const FrameSetup&) override {}
  void draw(const DrawItem&) override {}
  void drawUi(const ui::UiDrawList&) override {}
  void endFrame() override {}
};

}  // namespace engine
