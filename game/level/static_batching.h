#pragma once
// Where the creator hands a finished track's static scenery to the renderer's static batching.
// The level code only decides what is batched and when; the program points these at the engine's
// batching once the renderer is up. Until then (headless runs, tests) a request does nothing.
#include <functional>
#include <vector>

namespace engine {
class SceneObject;
}

namespace game::batching {

// The engine gathers the static objects below `root` itself.
using CombineBelow = std::function<void(engine::SceneObject& root)>;
// Exactly the given objects, in order, batched under `root`.
using CombineList = std::function<void(const std::vector<engine::SceneObject*>& objects, engine::SceneObject& root)>;

// Replaces both; an empty function turns that form back into doing nothing.
void setBackend(CombineBelow below, CombineList list);

void combine(engine::SceneObject& root);
void combine(const std::vector<engine::SceneObject*>& objects, engine::SceneObject& root);

}  // namespace game::batching
