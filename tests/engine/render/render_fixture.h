#pragma once
#include <string>
#include <vector>

#include "engine/render/render.h"
#include "engine/ui/draw_list.h"
#include "engine/vcam/vcam.h"
#include "support/test_world.h"

namespace engine::testing {

// Records what the render system hands over, in order.
class RecordingRenderer final : public Renderer {
 public:
  struct Entry {
    std::string what;  // object name, "batch", "ui" or "end"
    RenderPass pass = RenderPass::Opaque;
    float depth = 0;
    uint32_t material = 0;
    uint32_t indexCount = 0;
    size_t vertexCount = 0;
  };
  std::vector<Entry> entries;
  int frames = 0;

  void beginFrame(const FrameSetup&) override { entries.clear(); }
  void draw(const DrawItem& item) override {
    entries.push_back({item.source ? item.source->name() : std::string("batch"), item.pass, item.depth, item.material->id(),
                       item.indexCount, item.mesh->vertexCount()});
  }
  void drawUi(const ui::UiDrawList& list) override {
    Entry e;
    e.what = "ui";
    e.indexCount = static_cast<uint32_t>(list.indices().size());
    entries.push_back(e);
  }
  void endFrame() override { ++frames; }
};

// A world whose render system hands its frames to a recording renderer, seen by one camera that
// looks along +z from `cameraAt`.
struct RecordedView {
  RecordingRenderer* rec;
  SceneObject* camera;
  RecordedView(TestWorld& t, Vec3 cameraAt) {
    auto r = std::make_unique<RecordingRenderer>();
    rec = r.get();
    RenderSystem::of(t.world).setRenderer(std::move(r));
    camera = &t.make("Camera");
    camera->addComponent<render::Camera>();
    camera->transform().setPosition(cameraAt);
  }
};

}  // namespace engine::testing
