#include "app/bot/planner.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app::bot {

namespace {

// Scores, in strength points: a path is worth what it gains or loses. Losses count more than
// gains, a lost fight costs the punch back on top, and death ends every comparison.
constexpr float kLossWeight = 1.5f;
constexpr float kLostFightCost = 300.0f;
constexpr float kCoinWorth = 5.0f;
constexpr float kDeath = -1.0e6f;
// An enemy whose label is not up yet: worth a look when the path could still swerve once the label
// shows (about half of them can be beaten), a grave risk when the fight would come first.
constexpr float kUnknownEscapable = -4.0f;
constexpr float kUnknownBlind = 90.0f;
// A swerve starts a frame or so after the label shows, and must clear the fight volume by a margin.
constexpr float kReactionSeconds = 0.05f;
constexpr float kEscapeMargin = 0.25f;
constexpr float kBlockedCost = 4.0f;
// How far the path must stay clear of what hurts, and how deep it must go into what helps.
constexpr float kMissMargin = 0.3f;
constexpr float kHitMargin = 0.15f;
constexpr float kEdgeCost = 1.0f;

// The character's own turning rule, run forward: each step it faces the point `lerp` ahead at the
// target's x and moves along that facing.
void simulate(const Mover& m, float targetX, float zEnd, float stepLength, std::vector<PathPoint>& path) {
  path.clear();
  float x = m.x, z = m.z;
  path.push_back({x, z});
  const float lerp = std::max(m.lerp, 0.05f);
  while (z < zEnd && path.size() < 400) {
    const float dx = targetX - x;
    const float len = std::sqrt(dx * dx + lerp * lerp);
    x += stepLength * dx / len;
    z += stepLength * lerp / len;
    path.push_back({x, z});
  }
}

float xAt(const std::vector<PathPoint>& path, float z) {
  if (z <= path.front().z) return path.front().x;
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i].z >= z) {
      const float t = (z - path[i - 1].z) / std::max(path[i].z - path[i - 1].z, 1e-6f);
      return path[i - 1].x + t * (path[i].x - path[i - 1].x);
    }
  return path.back().x;
}

// Whether the path runs into the area: at its front edge, or anywhere along its depth.
bool crosses(const std::vector<PathPoint>& path, const Footprint& a, float radius) {
  auto inside = [&](float x) { return x > a.x0 - radius && x < a.x1 + radius; };
  if (path.back().z < a.z0) return false;
  if (inside(xAt(path, a.z0))) return true;
  for (const PathPoint& p : path) {
    if (p.z > a.z1) break;
    if (p.z >= a.z0 && inside(p.x)) return true;
  }
  return false;
}

}  // namespace

float Planner::choose(engine::World& world, GroundMap& ground, const Mover& m, float strength, const std::vector<Thing>& things, float lo,
                      float hi, float current, float horizon) {
  float best = current;
  float bestScore = -std::numeric_limits<float>::infinity();
  const int n = std::max(2, static_cast<int>(std::round((hi - lo) / 0.25f)) + 1);
  for (int i = 0; i < n; ++i) {
    const float x = lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(n - 1);
    simulate(m, x, m.z + horizon, 0.25f, path_);
    float s = score(world, ground, m, strength, things, lo, hi);
    // A steady hand: changing the plan must buy something, and the middle keeps options open.
    s -= 0.4f * std::abs(x - current) + 0.05f * std::abs(x);
    if (s > bestScore) {
      bestScore = s;
      best = x;
    }
  }
  return best;
}

float Planner::score(engine::World& world, GroundMap& ground, const Mover& m, float strength, const std::vector<Thing>& things, float lo,
                     float hi) {
  float deathZ = std::numeric_limits<float>::infinity();
  float total = 0;
  // The floor, from a step ahead (the cell underfoot is known to hold).
  for (size_t i = 2; i < path_.size(); ++i) {
    const PathPoint& p = path_[i];
    const float ahead = p.z - m.z;
    const GroundMap::Cell c = ground.at(world, p.x, p.z, ahead);
    if (c == GroundMap::Cell::Hole) {
      deathZ = p.z;
      break;
    }
    if (c == GroundMap::Cell::Raised) total -= kBlockedCost;
    if ((i & 1) == 0) {
      if (ground.at(world, p.x - m.radius, p.z, ahead) == GroundMap::Cell::Hole) total -= kEdgeCost;
      if (ground.at(world, p.x + m.radius, p.z, ahead) == GroundMap::Cell::Hole) total -= kEdgeCost;
    }
  }

  float p = strength;
  for (const Thing& t : things) {
    if (t.area.z0 >= deathZ) break;
    // What hurts is given a wide berth and what helps must be hit squarely: the model of the
    // turn is only nearly right.
    const bool helps = t.kind == Thing::Kind::Gate ? t.value > 0 : t.shown && p - t.value > 0.5f;
    if (!crosses(path_, t.area, m.radius + (helps ? -kHitMargin : kMissMargin))) continue;
    if (t.kind == Thing::Kind::Gate) {
      p += t.value;
      total += t.value > 0 ? t.value : kLossWeight * t.value;
    } else if (t.shown) {
      if (p - t.value > 0.5f) {
        total += t.value + kCoinWorth;
        p += t.value;
      } else {
        const float loss = t.value - p;
        p -= loss;
        total -= kLostFightCost + kLossWeight * loss;
      }
    } else {
      total -= unknownRisk(m, t, lo, hi);
    }
    if (p <= 0) {
      deathZ = t.area.z0;
      break;
    }
  }
  if (deathZ < std::numeric_limits<float>::infinity()) return kDeath + (deathZ - m.z) * 10.0f;
  return total;
}

float Planner::unknownRisk(const Mover& m, const Thing& t, float lo, float hi) {
  if (!t.hasReveal || !crosses(path_, t.reveal, m.radius) || t.reveal.z0 >= t.area.z0) return kUnknownBlind;
  Mover from = m;
  from.z = t.reveal.z0 + m.speed * kReactionSeconds;
  from.x = xAt(path_, from.z);
  if (from.z >= t.area.z0) return kUnknownBlind;
  for (float side : {lo, hi}) {
    simulate(from, side, t.area.z0, 0.25f, escape_);
    const float x = escape_.back().x;
    if (x <= t.area.x0 - m.radius - kEscapeMargin || x >= t.area.x1 + m.radius + kEscapeMargin) return kUnknownEscapable;
  }
  return kUnknownBlind;
}

}  // namespace app::bot
