/*
 * Forwards each combine request to the function that setBackend stored for its form, or drops it
 * while that slot is empty.
 */
#include "game/level/static_batching.h"

namespace game::batching {

namespace {
// A function-local static is constructed on first use, whatever the initialization order between
// files.
CombineBelow& belowBackend() {
  static CombineBelow fn;
  return fn;
}
CombineList& listBackend() {
  static CombineList fn;
  return fn;
}
}  // namespace

void setBackend(CombineBelow below, CombineList list) {
  belowBackend() = std::move(below);
  listBackend() = std::move(list);
}

void combine(engine::SceneObject& root) {
  if (belowBackend()) belowBackend()(root);
}

void combine(const std::vector<engine::SceneObject*>& objects, engine::SceneObject& root) {
  if (listBackend()) listBackend()(objects, root);
}

}  // namespace game::batching
