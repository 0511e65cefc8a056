#include "engine/render/offscreen.h"

#include <stdexcept>

// The browser draws only into its page's canvas: there is no context without one, so a headless
// run here (the node build) takes no screenshots.
namespace engine {

struct OffscreenContext::Impl {};

namespace {
constexpr const char* kWhy = "this build runs in a browser or under node, where there is no offscreen OpenGL";
}

OffscreenContext::OffscreenContext(int width, int height) : width_(width), height_(height) { throw std::runtime_error(kWhy); }
OffscreenContext::~OffscreenContext() = default;

std::unique_ptr<OffscreenContext> OffscreenContext::tryCreate(int, int, std::string* error) {
  if (error) *error = kWhy;
  return nullptr;
}

unsigned OffscreenContext::framebuffer() const { return 0; }
void OffscreenContext::resize(int width, int height) {
  width_ = width;
  height_ = height;
}
void OffscreenContext::makeCurrent() {}
void OffscreenContext::attach(World&) {}

}  // namespace engine
