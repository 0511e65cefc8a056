#pragma once
// The OpenGL 3.3 core renderer. It needs a current context (the window's, or an offscreen one)
// and draws into the framebuffer it is pointed at. Skinning and blend shapes run in the vertex
// shader: joint matrices of the frame go into one texture buffer, each mesh's morph deltas into
// another, fetched by gl_VertexID.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

class GlRenderer final : public Renderer {
 public:
  // Throws std::runtime_error when the context is not 3.3 core or a shader does not build.
  GlRenderer();
  ~GlRenderer() override;

  // The framebuffer to draw into (0: the window's) and the size to read back for screenshots.
  void setTarget(unsigned framebuffer) { target_ = framebuffer; }

  void beginFrame(const FrameSetup& frame) override;
  void draw(const DrawItem& item) override;
  void drawUi(const ui::UiDrawList& list) override;
  void endFrame() override;
  bool captureFrame(const std::string& path, std::string* error) override;

  // Waits until the GPU has done the frame (benchmarks).
  void finish();
  const std::string& rendererName() const { return name_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  unsigned target_ = 0;
  std::string name_;
};

// The context that GPU objects were made in is going away: everything made so far is forgotten,
// never deleted (there is nothing to delete it in). The window and the offscreen context call it
// before they destroy their context, so renderers and meshes may die in any order after.
void glContextLost();

// Writes RGBA8 pixels (bottom row first) as a PNG, through files::replaceFile, so a failed write
// never leaves half a file and only a regular file is ever replaced. Returns false with a reason.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaBottomUp, std::string* error);

}  // namespace engine
