#pragma once
// The bot's plan: the character's own turning rule run forward for a fan of steering targets, and
// each path scored by what it runs into.
#include <vector>

#include "app/bot/ground_map.h"
#include "app/bot/track_scan.h"
#include "engine/scene/world.h"

namespace app::bot {

struct Thing {
  enum class Kind { Gate, Foe } kind = Kind::Gate;
  const void* id = nullptr;  // the gate's pickup or the enemy, to tell one thing from another
  Footprint area;
  float value = 0;    // a gate's amount, or a shown enemy's strength
  bool shown = true;  // an enemy's strength is on its label
  bool hasReveal = false;
  Footprint reveal;
};

struct Mover {
  float x = 0, z = 0;
  float speed = 8;  // world units per second along the facing
  float lerp = 2;   // how far ahead the character aims at the target's x
  float radius = 0.4f;
};

// A point of a path the character would run.
struct PathPoint {
  float x, z;
};

class Planner {
 public:
  // The steering target's x that gives the best run ahead.
  float choose(engine::World& world, GroundMap& ground, const Mover& m, float strength, const std::vector<Thing>& things, float lo,
               float hi, float current, float horizon);

 private:
  float score(engine::World& world, GroundMap& ground, const Mover& m, float strength, const std::vector<Thing>& things, float lo,
              float hi);
  // If the label shows on the way in, a swerve to either side may still clear the fight volume.
  float unknownRisk(const Mover& m, const Thing& t, float lo, float hi);

  std::vector<PathPoint> path_;
  std::vector<PathPoint> escape_;
};

}  // namespace app::bot
