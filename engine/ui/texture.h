#pragma once
// An image the renderer can sample: RGBA8 or single-channel pixels, bottom row first (as GL wants
// them). The CPU copy stays, so headless runs and tests can read what would be drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/gpu_resource.h"

namespace engine {

struct Texture {
  int width = 0;
  int height = 0;
  int channels = 4;  // 4: RGBA8, 1: one byte a texel (font distance fields)
  std::vector<uint8_t> pixels;
  bool linear = true;  // filtered, not nearest
  bool mipmaps = false;
  uint64_t version = 1;  // bump after editing pixels

  mutable std::unique_ptr<GpuResource> gpu;
  mutable uint64_t gpuVersion = 0;

  // Reads a PNG (or any format stb_image knows) below the content folder, cached by path.
  // Throws ContentError naming the file when it is missing or unreadable.
  static std::shared_ptr<const Texture> load(const std::string& relativePath);
};

using TexturePtr = std::shared_ptr<const Texture>;

}  // namespace engine
