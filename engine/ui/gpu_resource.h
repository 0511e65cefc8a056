#pragma once
#include <memory>

namespace engine {

// Whatever a renderer keeps on the GPU for a mesh, material or texture; it frees its objects when
// destroyed. The CPU-side owner holds it, so the GPU copy goes when the data goes.
//
// It lives here, below the renderer, because the UI's textures (font atlases, images) hold one as
// well as the renderer's meshes and materials, and the UI is the lower of the two services: the
// renderer draws what the UI builds, so the UI cannot reach up into engine/render.
class GpuResource {
 public:
  virtual ~GpuResource() = default;
};

}  // namespace engine
