#pragma once
// The small things that dress a level scene: clouds scattered through box zones, a backdrop
// gradient picked per level, props that spin, and objects that ask to be batched as static.
#include <vector>

#include <glm/common.hpp>

#include "engine/data/template.h"
#include "engine/platform/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/time/routine.h"
#include "game/core/channels.h"

namespace engine {
class Material;
class MeshRenderer;
class Transform;
class TypeRegistry;
}  // namespace engine

namespace game {

// An axis-aligned box that asks for a number of clouds, kept apart from (or close to) every cloud
// placed before them.
struct CloudZone {
  int Count = 0;
  // Opposite corners, in any order, in world units.
  engine::Vec3 Corner1{0.0f};
  engine::Vec3 Corner2{0.0f};
  // -1 for no minimum / no maximum; a zone written without them is unbounded, not impossible.
  float MinSeperation = -1;
  float MaxSeperation = -1;

  CloudZone() = default;
  CloudZone(int count, const engine::Vec3& corner1, const engine::Vec3& corner2, float minsep, float maxSep)
      : Count(count), Corner1(corner1), Corner2(corner2), MinSeperation(minsep), MaxSeperation(maxSep) {}

  engine::Vec3 Min() const { return glm::min(Corner1, Corner2); }
  engine::Vec3 Max() const { return glm::max(Corner1, Corner2); }
  // Strictly inside: a point on a face is outside.
  bool InZone(const engine::Vec3& point) const;
  // Uniform per axis, both ends included, drawn x, then y, then z.
  engine::Vec3 GetRandomPoint() const;
};

// Scatters cloud templates through its zones, as its own children, marked static as they land.
// A spawn works through the zones in the background: a cloud that is hard to fit may take up to
// MAX_ITERATION attempts, and the spawn yields a frame every 10000 of them so drawing goes on.
// When a spawn ends (finished or stopped), its clouds are merged into static batches kept with the
// spawner; deleting the clouds drops those batches.
class CloudSpawner : public engine::Component {
 public:
  static constexpr int MAX_ITERATION = 1000000;

  // Clears the old clouds and starts a spawn; ignored while one runs.
  void Spawn();
  // Destroys every child of the spawner, and the batches that draw them, at once.
  void DeleteAll();
  // True while a spawn runs; clearing it stops the spawn at its next attempt, keeping the clouds
  // placed so far.
  bool IsWorking() const { return _isWorking; }
  void IsWorking(bool working) { _isWorking = working; }

  void deactivated() override;

 private:
  static engine::Routine SpawnRoutine(engine::Ref<CloudSpawner> self);
  void PlaceCloud(const engine::Vec3& position);
  void BatchClouds();

  std::vector<engine::TemplateRef> _templates;
  std::vector<CloudZone> _zones;
  bool _isWorking = false;
  // The latest spawn's routine. A spawn stopped by clearing _isWorking only notices at its next
  // attempt, so a Spawn in between must end it rather than run beside it.
  engine::RoutineHandle _routine;

  friend void registerSceneryComponents(engine::TypeRegistry&);
};

// Gives a renderer a material picked at random from a list whenever a level is set: a different
// backdrop gradient per level.
class RandomGradient : public engine::Component {
 public:
  void activated() override;

 private:
  void SetGradient();

  TriggerChannelSO* _setLevel = nullptr;
  engine::Ref<engine::MeshRenderer> _mesh;
  std::vector<engine::Material*> _gradients;

  friend void registerSceneryComponents(engine::TypeRegistry&);
};

// Spins its object steadily about an axis of its own, in the physics step.
class AutoRotator : public engine::Component {
 public:
  void created() override { _transform = &transform(); }
  void physicsStep() override;

 private:
  engine::Transform* _transform = nullptr;
  float _rotateSpeed = 5;  // degrees per second
  // Scales each step's angle per axis: (0, 2, 0) turns about up twice as fast.
  engine::Vec3 _axis{0.0f, 1.0f, 0.0f};

  friend void registerSceneryComponents(engine::TypeRegistry&);
};

// Marks its object static as soon as it is created, so the level creator batches it with the
// track. Only the object itself: its children keep their own flags.
class StaticOnCreate : public engine::Component {
 public:
  void created() override;
};

void registerSceneryComponents(engine::TypeRegistry& registry);

}  // namespace game
