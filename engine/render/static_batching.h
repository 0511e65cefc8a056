#pragma once
// Static batching: meshes that never move are baked into world space and merged per material into
// shared vertex and index buffers, so a track of hundreds of pieces is a handful of draws. Each
// merged renderer keeps its index range and its world bounds: while all are visible the batch is
// one draw; hidden ones, and ones outside the camera's view, split it into the runs between them,
// so a batch that spans a whole track still costs only the stretch in view. Members are kept in
// the order given, so a caller that lays them out along the track keeps the runs few. A merged
// renderer whose material is replaced leaves the batch and draws alone.
//
// A batch goes (and its buffers with it) when its root goes, when it is released, or once no
// renderer of it is left.
#include <memory>
#include <vector>

#include "engine/render/components.h"
#include "engine/scene/handle.h"

namespace engine {

class SceneObject;

struct StaticBatch {
  uint32_t id = 0;
  std::shared_ptr<Mesh> mesh;
  Material* material = nullptr;
  Ref<SceneObject> root;
  struct Member {
    Ref<MeshRenderer> renderer;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    Bounds bounds;  // world space
  };
  std::vector<Member> members;
};

class StaticBatching {
 public:
  // Merges the mesh renderers of static objects at and below `root`. Returns the batches made.
  static int combine(SceneObject& root);
  // Merges the mesh renderers of these objects (marking them static), kept with `root`: the
  // batches go when it does.
  static int combine(const std::vector<SceneObject*>& objects, SceneObject& root);
  // Drops the batches kept with `root` at once; their renderers that are still there draw on their
  // own again. For a root that rebuilds what it batched.
  static int release(SceneObject& root);
};

// Merges the static mesh renderers below its object once the scene is built (in its first frame),
// so a scene file gets batching by naming it on the track's root.
class StaticBatchRoot : public Component {
 public:
  void firstFrame() override;
};

}  // namespace engine
