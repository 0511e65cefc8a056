#pragma once
// What the bot sees of the track: the gates and enemies on it and the trigger volumes that say
// where each one acts.
#include <cstdint>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/scene/handle.h"
#include "engine/scene/world.h"
#include "game/combat/enemy.h"
#include "game/core/physics_relays.h"
#include "game/player/pickups.h"

namespace app::bot {

// A volume's footprint on the track, in world x and z.
struct Footprint {
  float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
};

bool footprintOf(const engine::Collider& c, Footprint& out);

using Volumes = std::vector<engine::Ref<engine::Collider>>;

// The footprint of every trigger volume on these colliders' objects, merged.
bool mergedFootprint(const Volumes& volumes, Footprint& out);

struct GateView {
  engine::Ref<game::MusclePickup> pickup;
  Volumes volumes;
  bool taken = false;
};

struct FoeView {
  engine::Ref<game::Enemy> enemy;
  Volumes fight;
  // The volume in front that puts up the enemy's label, when the scene wires one.
  Volumes reveal;
  bool passed = false;
};

// Finds what the track holds. Wired relays say which volume does what: a trigger whose entry calls
// a pickup's DoAction is that gate, one whose entry calls an enemy's SetStrength shows that
// enemy's label. It looks again twice a second, so it keeps its lists, and the views it finds
// again keep theirs.
class TrackScan {
 public:
  void run(engine::World& world, std::vector<GateView>& gates, std::vector<FoeView>& foes);

 private:
  enum class Wire : uint8_t { Gate, Reveal, Fight };
  struct Wired {
    const void* target;
    Wire wire;
    const game::EventTriggerCollider* relay;
  };

  void wiredTo(const void* target, Wire wire, Volumes& out);
  void ownFightVolume(game::Enemy& e, FoeView& f);

  std::vector<game::EventTriggerCollider*> relays_, own_;
  std::vector<Wired> wired_;
  std::vector<game::MusclePickup*> pickups_;
  std::vector<game::Enemy*> enemies_;
  std::vector<GateView> oldGates_;
  std::vector<FoeView> oldFoes_;
  std::vector<engine::Collider*> found_;
  Volumes volumes_;
};

}  // namespace app::bot
