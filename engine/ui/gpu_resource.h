#pragma once
#include <memory>

namespace engine {

// Whatever a renderer keeps on the GPU for a mesh, material or texture; it frees its objects when
// destroyed. The CPU-side owner holds it, so the GPU copy goes when the data goes.
class GpuResource {
 public:
  virtual ~GpuResource() = default;
};

}  // namespace engine
