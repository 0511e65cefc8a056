#pragma once
// The glove runner shows many short-lived objects: hit sparks, "+1" notices, flying coins. They
// are all made when the scene starts and handed out by tag; a copy is in use while it is active
// and goes back to the pool by deactivating itself, so normal play creates nothing.
#include <string>
#include <vector>

#include "engine/data/template.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace engine {
class SceneObject;
class Transform;
class TypeRegistry;
}  // namespace engine

namespace game::legacy {

// One template to keep copies of. Its root's tag is the key callers ask by.
struct ObjectPoolItem {
  engine::Ref<engine::Transform> poolRoot;
  int initialAmountInPool = 0;
  engine::TemplateRef objectToPool;
};

class ObjectPooler : public engine::Component {
 public:
  // The loop's managers find each other here; the scene holds one of each.
  static engine::Ref<ObjectPooler> objectPoolerInstance;

  std::vector<ObjectPoolItem> itemsToPool;
  std::vector<engine::Ref<engine::SceneObject>> pooledObjects;

  void created() override;

  void CreateInitialPool();
  // An inactive copy with exactly this tag, made if none is free; nullptr for a tag no item has.
  // The copy comes back inactive: the caller places it, then activates it.
  engine::SceneObject* GetPooledObject(const std::string& tag);
};

// Shows one hit effect and one notice for a moment at start, so that their first real use does
// not stall the game on first-time work.
class AvoidFreezeFirstFx : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> fx;
  engine::Ref<engine::SceneObject> fxUI;

  void firstFrame() override;
  void DisableFX();
};

// The tag a template's root object gets, following template references. "Untagged" when none.
std::string TemplateTag(const engine::Template& t);

void registerObjectPooler(engine::TypeRegistry& registry);

}  // namespace game::legacy
