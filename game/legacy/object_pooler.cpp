#include "game/legacy/object_pooler.h"

#include "engine/data/registry.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/unseen.h"
#include "game/legacy/config_check.h"

namespace game::legacy {

engine::Ref<ObjectPooler> ObjectPooler::objectPoolerInstance;

std::string TemplateTag(const engine::Template& t) {
  const engine::Json* node = &t.document();
  // A template may stand on another one; a chain this long is a loop in the content.
  for (int depth = 0; depth < 16; ++depth) {
    if (auto it = node->find("tag"); it != node->end() && it->is_string()) return it->get<std::string>();
    auto base = node->find("template");
    if (base == node->end() || !base->is_string()) break;
    node = &engine::Template::get(base->get<std::string>()).document();
  }
  return "Untagged";
}

void ObjectPooler::created() {
  objectPoolerInstance = this;
  CreateInitialPool();
}

void ObjectPooler::CreateInitialPool() {
  pooledObjects = {};
  for (const ObjectPoolItem& item : itemsToPool) {
    for (int n = 0; n < item.initialAmountInPool; ++n) {
      engine::SceneObject& copy = item.objectToPool->instantiate(item.poolRoot.get());
      copy.setActive(false);
      pooledObjects.emplace_back(&copy);
    }
  }
}

engine::SceneObject* ObjectPooler::GetPooledObject(const std::string& tag) {
  for (const auto& ref : pooledObjects) {
    engine::SceneObject* o = ref.get();
    if (o && !o->activeInHierarchy() && o->tag() == tag) return o;
  }
  for (const ObjectPoolItem& item : itemsToPool) {
    if (TemplateTag(*item.objectToPool.ref) != tag) continue;
    // Under the item's own root like the first copies: a notice made at the top of the scene
    // would sit outside every canvas and never be seen.
    engine::SceneObject& copy = item.objectToPool->instantiate(item.poolRoot.get());
    copy.setActive(false);
    pooledObjects.emplace_back(&copy);
    return &copy;
  }
  return nullptr;
}

void AvoidFreezeFirstFx::firstFrame() {
  ObjectPooler* pool = ObjectPooler::objectPoolerInstance.get();
  if (!pool) {
    ReportMissingManager(*this, "AvoidFreezeFirstFx", "ObjectPooler");
    return;
  }
  // The copies do all the work of a first showing, drawn and all, but are never seen: the warm-up
  // is for the frame time, not for the player.
  auto warm = [](engine::SceneObject* copy) {
    if (!copy) return;
    auto* unseen = copy->getComponent<engine::ui::Unseen>();
    if (!unseen) unseen = &copy->addComponent<engine::ui::Unseen>();
    unseen->setEnabled(true);
    copy->setActive(true);
  };
  fx = pool->GetPooledObject("SwordHitPurple");
  warm(fx.get());
  fxUI = pool->GetPooledObject("+1");
  warm(fxUI.get());
  world().callLater(
      0.2f, [this] { DisableFX(); }, this);
}

void AvoidFreezeFirstFx::DisableFX() {
  for (engine::SceneObject* copy : {fx.get(), fxUI.get()}) {
    if (!copy) continue;
    copy->setActive(false);
    // Back in the pool as it was: its next showing is a real one.
    if (auto* unseen = copy->getComponent<engine::ui::Unseen>()) unseen->setEnabled(false);
  }
}

void registerObjectPooler(engine::TypeRegistry& r) {
  r.record<ObjectPoolItem>("ObjectPoolItem")
      .field("poolRoot", &ObjectPoolItem::poolRoot)
      .field("initialAmountInPool", &ObjectPoolItem::initialAmountInPool)
      .field("objectToPool", &ObjectPoolItem::objectToPool)
      .required();
  r.component<ObjectPooler>("ObjectPooler")
      .field("itemsToPool", &ObjectPooler::itemsToPool)
      .op("CreateInitialPool", &ObjectPooler::CreateInitialPool);
  r.component<AvoidFreezeFirstFx>("AvoidFreezeFirstFx")
      .field("fx", &AvoidFreezeFirstFx::fx)
      .field("fxUI", &AvoidFreezeFirstFx::fxUI)
      .op("DisableFX", &AvoidFreezeFirstFx::DisableFX);
}

}  // namespace game::legacy
