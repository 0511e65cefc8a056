#pragma once
#include <string>
#include <vector>

#include "engine/render/render.h"
#include "engine/ui/draw_list.h"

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
    entries.push_back({item.source ? item.source->name() : std::string("batch"), item.pass, item.depth, item.material->id(), item.indexCount,
                       item.mesh->vertexCount()});
  }
  void drawUi(const ui::UiDrawList& list) override {
    Entry e;
    e.what = "ui";
    e.indexCount = static_cast<uint32_t>(list.indices().size());
    entries.push_back(e);
  }
  void endFrame() override { ++frames; }
};

}  // namespace engine::testing
