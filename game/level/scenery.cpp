#include "game/level/scenery.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/data/registry.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/render/components.h"
#include "engine/render/material.h"
#include "engine/render/static_batching.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "game/core/extensions.h"

namespace game {

namespace {
// How many attempts a spawn makes before it lets a frame be drawn.
constexpr int kAttemptsPerFrame = 10000;
}  // namespace

bool CloudZone::InZone(const engine::Vec3& point) const {
  const engine::Vec3 lo = Min();
  const engine::Vec3 hi = Max();
  return lo.x < point.x && point.x < hi.x && lo.y < point.y && point.y < hi.y && lo.z < point.z && point.z < hi.z;
}

engine::Vec3 CloudZone::GetRandomPoint() const {
  const engine::Vec3 lo = Min();
  const engine::Vec3 hi = Max();
  // Separate statements: the draws must come in x, y, z order.
  const float x = engine::random::range(lo.x, hi.x);
  const float y = engine::random::range(lo.y, hi.y);
  const float z = engine::random::range(lo.z, hi.z);
  return {x, y, z};
}

void CloudSpawner::Spawn() {
  if (_isWorking) return;
  if (_templates.empty()) {
    engine::log::error("\"" + object().path() + "\": CloudSpawner has no _templates; nothing is spawned");
    return;
  }
  for (size_t i = 0; i < _templates.size(); ++i) {
    if (_templates[i]) continue;
    engine::log::error("\"" + object().path() + "\": CloudSpawner _templates[" + std::to_string(i) + "] is empty; nothing is spawned");
    return;
  }
  // An inactive spawner gets no routine, and would stay marked busy with nothing running.
  if (!isActiveAndEnabled()) {
    engine::log::error("\"" + object().path() + "\": CloudSpawner is inactive; nothing is spawned");
    return;
  }
  _routine.stop();
  _isWorking = true;
  DeleteAll();
  _routine = startRoutine(SpawnRoutine(this));
}

void CloudSpawner::DeleteAll() {
  // The batch goes with the clouds it draws, buffers and all, rather than lingering unused.
  engine::StaticBatching::release(object());
  engine::Transform& t = transform();
  while (t.childCount() > 0) engine::destroyNow(t.child(0)->object());
}

void CloudSpawner::deactivated() {
  // The spawn routine stops with the object; a flag left set would refuse every later Spawn.
  _isWorking = false;
}

void CloudSpawner::BatchClouds() {
  // Every object of every cloud, the clouds ordered along the track: the batch then draws the
  // stretch in view as a few runs rather than as scattered puffs.
  std::vector<engine::Transform*> clouds(transform().children().begin(), transform().children().end());
  std::stable_sort(clouds.begin(), clouds.end(),
                   [](const engine::Transform* a, const engine::Transform* b) { return a->position().z < b->position().z; });
  // Only what draws: the batcher marks what it is given static, and it bakes only renderers.
  std::vector<engine::SceneObject*> objects;
  struct Walk {
    static void run(engine::Transform& t, std::vector<engine::SceneObject*>& out) {
      if (t.object().getComponent<engine::MeshRenderer>()) out.push_back(&t.object());
      for (engine::Transform* child : t.children()) run(*child, out);
    }
  };
  for (engine::Transform* cloud : clouds) Walk::run(*cloud, objects);
  if (!objects.empty()) engine::StaticBatching::combine(objects, object());
}

void CloudSpawner::PlaceCloud(const engine::Vec3& position) {
  const engine::TemplateRef& cloud = Quellan::Extensions::GetRandomItem(_templates);
  engine::SceneObject& o = cloud->instantiate(&transform());
  o.transform().setPosition(position);
  o.setStatic(true);
}

engine::Routine CloudSpawner::SpawnRoutine(engine::Ref<CloudSpawner> ref) {
  // One list for the whole spawn: later zones keep their distances to the earlier zones' clouds.
  std::vector<engine::Vec3> used;
  for (size_t z = 0;; ++z) {
    CloudSpawner* self = ref.get();
    if (!self) co_return;
    if (z >= self->_zones.size()) break;
    const CloudZone zone = self->_zones[z];
    const float minSep = zone.MinSeperation == -1 ? std::numeric_limits<float>::lowest() : zone.MinSeperation;
    const float maxSep = zone.MaxSeperation == -1 ? std::numeric_limits<float>::max() : zone.MaxSeperation;

    // The first cloud of a zone goes anywhere in it, however close to the earlier zones' clouds.
    const engine::Vec3 first = zone.GetRandomPoint();
    used.push_back(first);
    self->PlaceCloud(first);

    for (int i = 1; i < zone.Count; ++i) {
      for (int attempt = 1; attempt <= MAX_ITERATION; ++attempt) {
        if (!self->_isWorking) {
          // Stopped: the clouds placed so far stay, and are drawn like a finished spawn's.
          self->BatchClouds();
          co_return;
        }
        if (attempt % kAttemptsPerFrame == 0) {
          co_await engine::NextFrame{};
          self = ref.get();
          if (!self) co_return;
        }
        const engine::Vec3 p = zone.GetRandomPoint();
        bool accepted = true;
        for (const engine::Vec3& u : used) {
          const float d = glm::distance(p, u);
          if (!(minSep <= d && d <= maxSep)) {
            accepted = false;
            break;
          }
        }
        if (!accepted) continue;
        self->PlaceCloud(p);
        used.push_back(p);
        break;
      }
    }
  }
  if (CloudSpawner* self = ref.get()) {
    self->_isWorking = false;
    self->BatchClouds();
  }
}

void RandomGradient::activated() { listen(_setLevel, engine::bind<&RandomGradient::SetGradient>(this)); }

void RandomGradient::SetGradient() {
  engine::MeshRenderer* mesh = _mesh.get();
  if (!mesh) return;
  const int k = engine::random::range(0, static_cast<int>(_gradients.size()));
  mesh->setMaterial(_gradients[static_cast<size_t>(k)]);
}

void AutoRotator::physicsStep() {
  const float angle = _rotateSpeed * world().clock().physicsStepLength();
  // On the right: about the object's own axes, not the world's.
  _transform->rotateLocal(engine::eulerDegrees(_axis * angle));
}

void StaticOnCreate::created() { object().setStatic(true); }

void registerSceneryComponents(engine::TypeRegistry& r) {
  r.record<CloudZone>("CloudZone")
      .field("Count", &CloudZone::Count)
      .field("Corner1", &CloudZone::Corner1)
      .field("Corner2", &CloudZone::Corner2)
      .field("MinSeperation", &CloudZone::MinSeperation)
      .field("MaxSeperation", &CloudZone::MaxSeperation);

  r.component<CloudSpawner>("CloudSpawner")
      .field("_templates", &CloudSpawner::_templates)
      .field("_zones", &CloudSpawner::_zones)
      .field("_isWorking", &CloudSpawner::_isWorking)
      .op("Spawn", &CloudSpawner::Spawn)
      .op("DeleteAll", &CloudSpawner::DeleteAll)
      .opFn("IsWorking", [](CloudSpawner& self, bool working) { self.IsWorking(working); });

  r.component<RandomGradient>("RandomGradient")
      .field("_setLevel", &RandomGradient::_setLevel)
      .required()
      .field("_mesh", &RandomGradient::_mesh)
      .required()
      .field("_gradients", &RandomGradient::_gradients)
      .required();

  r.component<AutoRotator>("AutoRotator").field("_rotateSpeed", &AutoRotator::_rotateSpeed).field("_axis", &AutoRotator::_axis);

  r.component<StaticOnCreate>("StaticOnCreate");
}

}  // namespace game
