#include "app/autoplay.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data/asset.h"
#include "engine/data/wired_event.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"
#include "game/combat/enemy.h"
#include "game/core/physics_relays.h"
#include "game/core/variables.h"
#include "game/player/pickups.h"
#include "game/player/player_controller.h"

namespace app {

namespace {

using engine::Vec2;
using engine::Vec3;

// The game moves its steering target this far per pixel of sideways finger travel.
constexpr float kWorldPerPixel = 0.05f;
// The steering target's limits when the player's configuration keeps the defaults; narrower ones
// are learned in play, from where the character settles.
constexpr float kDefaultLimit = 3.0f;
// A quick but human swipe; a faster finger would look like a teleport in a recording.
constexpr float kFingerSpeed = 2000.0f;  // pixels per second
// One finger does everything, so it is always the primary touch.
constexpr engine::FingerId kFinger = 1;
// How a pickup's glide runs: its amount over half a second.
constexpr double kGlideSeconds = 0.5;
// The player's strength, as the HUD shows it.
constexpr const char* kStrength = "PlayerStrength";

// Channels a screen button may raise, which say what the button is for.
constexpr const char* kNextLevel = "NextLevel";
constexpr const char* kRestartLevel = "RestartLevel";
constexpr const char* kRunStart = "RunStart";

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
// How often the bot looks for a button to press when the screen offers none yet.
constexpr double kLookAgainSeconds = 0.1;
// The longest a steering plan stands while nothing it was made from changes: six frames at 60,
// in which the character runs a little over half a unit.
constexpr double kReplanSeconds = 0.095;

double uniform(std::mt19937& rng, double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool contains(const std::string& haystack, std::initializer_list<const char*> needles) {
  for (const char* n : needles)
    if (haystack.find(n) != std::string::npos) return true;
  return false;
}

template <class T>
void collect(engine::World& world, std::vector<T*>& out) {
  for (const auto& scene : world.scenes().loaded())
    for (engine::SceneObject* root : scene->roots()) root->getComponentsInChildren<T>(out);
}

template <class T>
T* findFirst(engine::World& world) {
  for (const auto& scene : world.scenes().loaded())
    for (engine::SceneObject* root : scene->roots())
      if (T* t = root->getComponentInChildren<T>()) return t;
  return nullptr;
}

// --- the hand ---------------------------------------------------------------------------------

// One finger on the glass. Taps and presses are queued with the time they happen at; drags are
// made on the spot, frame by frame.
class Hand {
 public:
  bool down() const { return down_; }
  bool busy() const { return !steps_.empty(); }
  Vec2 position() const { return pos_; }

  void tap(double at, Vec2 p, double hold) {
    steps_.push_back({at, true, p});
    steps_.push_back({at + hold, false, p});
  }
  void press(double at, Vec2 p) { steps_.push_back({at, true, p}); }
  void lift(double at) { steps_.push_back({at, false, pos_}); }

  // Plays the steps that are due; true when the finger went down or up in this frame.
  bool play(double now, engine::TouchScreen& device) {
    bool acted = false;
    while (!steps_.empty() && steps_.front().at <= now) {
      const Step s = steps_.front();
      steps_.pop_front();
      if (s.down) {
        if (down_) device.fingerUp(kFinger, pos_.x, pos_.y);
        pos_ = s.pos;
        down_ = true;
        device.fingerDown(kFinger, pos_.x, pos_.y);
      } else if (down_) {
        device.fingerUp(kFinger, pos_.x, pos_.y);
        down_ = false;
      }
      acted = true;
    }
    return acted;
  }

  void moveTo(Vec2 p, engine::TouchScreen& device) {
    if (!down_) return;
    pos_ = p;
    device.fingerMove(kFinger, p.x, p.y);
  }

  // The world changed under the finger (the level went away): a person lets go too.
  void release(engine::TouchScreen& device) {
    steps_.clear();
    if (down_) device.fingerUp(kFinger, pos_.x, pos_.y);
    down_ = false;
  }

 private:
  struct Step {
    double at;
    bool down;
    Vec2 pos;
  };
  std::deque<Step> steps_;
  bool down_ = false;
  Vec2 pos_{0.0f};
};

// --- what the bot sees of the track -------------------------------------------------------------

// A volume's footprint on the track, in world x and z.
struct Footprint {
  float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
};

bool footprintOf(const engine::Collider& c, Footprint& out) {
  const engine::Transform& t = c.object().transform();
  const Vec3 scale = glm::abs(t.lossyScale());
  Vec3 half(0.0f);
  if (auto* box = dynamic_cast<const engine::BoxCollider*>(&c)) {
    half = box->size() * scale * 0.5f;
  } else if (auto* sphere = dynamic_cast<const engine::SphereCollider*>(&c)) {
    half = Vec3(sphere->radius() * std::max({scale.x, scale.y, scale.z}));
  } else if (auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&c)) {
    const float r = capsule->radius() * std::max({scale.x, scale.y, scale.z});
    half = Vec3(r);
    half[capsule->direction()] = std::max(r, capsule->height() * 0.5f * scale[capsule->direction()]);
  } else {
    return false;
  }
  const engine::Quat q = t.rotation();
  const Vec3 centre = t.position() + q * (c.center() * scale);
  // The box's extent along world x and z, whatever way it is turned.
  const glm::mat3 r = glm::mat3_cast(q);
  float hx = 0, hz = 0;
  for (int i = 0; i < 3; ++i) {
    hx += std::abs(r[i][0]) * half[i];
    hz += std::abs(r[i][2]) * half[i];
  }
  out = {centre.x - hx, centre.x + hx, centre.z - hz, centre.z + hz};
  return true;
}

// The footprint of every trigger volume on these colliders' objects, merged.
bool mergedFootprint(const std::vector<engine::Ref<engine::Collider>>& volumes, Footprint& out) {
  bool any = false;
  for (const auto& ref : volumes) {
    engine::Collider* c = ref.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    Footprint f;
    if (!footprintOf(*c, f)) continue;
    if (!any) out = f;
    else out = {std::min(out.x0, f.x0), std::max(out.x1, f.x1), std::min(out.z0, f.z0), std::max(out.z1, f.z1)};
    any = true;
  }
  return any;
}

using Volumes = std::vector<engine::Ref<engine::Collider>>;

// `found` is scratch, lent so that a scan allocates nothing once its lists have grown.
void triggersOn(const engine::SceneObject& o, Volumes& out, std::vector<engine::Collider*>& found) {
  found.clear();
  o.getComponents<engine::Collider>(found);
  for (engine::Collider* c : found)
    if (c->isTrigger() && !dynamic_cast<engine::CharacterMover*>(c)) out.emplace_back(c);
}

void triggersBelow(const engine::SceneObject& o, Volumes& out, std::vector<engine::Collider*>& found) {
  triggersOn(o, out, found);
  for (const engine::Transform* child : o.transform().children())
    if (child->object().activeInHierarchy()) triggersBelow(child->object(), out, found);
}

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
  void run(engine::World& world, std::vector<GateView>& gates, std::vector<FoeView>& foes) {
    relays_.clear();
    collect(world, relays_);
    wired_.clear();
    for (game::EventTriggerCollider* relay : relays_) {
      for (const engine::WiredCall& call : relay->OnEnter.calls()) {
        engine::Component* target = call.component.get();
        if (!target || !call.op) continue;
        if (dynamic_cast<game::MusclePickup*>(target) && call.op->name == "DoAction") wired_.push_back({target, Wire::Gate, relay});
        if (dynamic_cast<game::Enemy*>(target) && call.op->name == "SetStrength") wired_.push_back({target, Wire::Reveal, relay});
        if (dynamic_cast<game::Enemy*>(target) && call.op->name == "Fight") wired_.push_back({target, Wire::Fight, relay});
      }
    }

    oldGates_.swap(gates);
    gates.clear();
    pickups_.clear();
    collect(world, pickups_);
    for (game::MusclePickup* p : pickups_) {
      GateView g = reclaim(oldGates_, p, &GateView::pickup);
      g.volumes.clear();
      wiredTo(p, Wire::Gate, g.volumes);
      if (g.volumes.empty()) triggersBelow(p->object(), g.volumes, found_);
      if (g.volumes.empty())
        if (engine::Transform* parent = p->object().transform().parent()) triggersOn(parent->object(), g.volumes, found_);
      gates.push_back(std::move(g));
    }
    oldGates_.clear();

    oldFoes_.swap(foes);
    foes.clear();
    enemies_.clear();
    collect(world, enemies_);
    for (game::Enemy* e : enemies_) {
      FoeView f = reclaim(oldFoes_, e, &FoeView::enemy);
      f.reveal.clear();
      f.fight.clear();
      wiredTo(e, Wire::Reveal, f.reveal);
      wiredTo(e, Wire::Fight, f.fight);
      if (f.fight.empty()) ownFightVolume(*e, f);
      foes.push_back(std::move(f));
    }
    oldFoes_.clear();
  }

 private:
  enum class Wire : uint8_t { Gate, Reveal, Fight };
  struct Wired {
    const void* target;
    Wire wire;
    const game::EventTriggerCollider* relay;
  };

  // The view of `thing` from the last scan, with what it had booked, or a new one.
  template <class View, class T>
  static View reclaim(std::vector<View>& old, T* thing, engine::Ref<T> View::*ref) {
    for (View& v : old)
      if ((v.*ref).get() == thing) {
        View out = std::move(v);
        (v.*ref).reset();
        return out;
      }
    View v;
    v.*ref = thing;
    return v;
  }

  void wiredTo(const void* target, Wire wire, Volumes& out) {
    for (const Wired& w : wired_)
      if (w.target == target && w.wire == wire) triggersOn(w.relay->object(), out, found_);
  }

  // The enemy's own fight volume: of its relays' triggers, the one nearest to it along z that is
  // not the label's.
  void ownFightVolume(game::Enemy& e, FoeView& f) {
    own_.clear();
    e.object().getComponentsInChildren<game::EventTriggerCollider>(own_);
    const float ez = e.transform().position().z;
    float best = std::numeric_limits<float>::max();
    for (game::EventTriggerCollider* relay : own_) {
      volumes_.clear();
      triggersOn(relay->object(), volumes_, found_);
      for (const auto& v : volumes_) {
        const bool isReveal = std::find(f.reveal.begin(), f.reveal.end(), v) != f.reveal.end();
        Footprint fp;
        if (isReveal || !footprintOf(*v.get(), fp)) continue;
        const float d = std::abs((fp.z0 + fp.z1) * 0.5f - ez);
        if (d < best) {
          best = d;
          f.fight.assign(1, v);
        }
      }
    }
  }

  std::vector<game::EventTriggerCollider*> relays_, own_;
  std::vector<Wired> wired_;
  std::vector<game::MusclePickup*> pickups_;
  std::vector<game::Enemy*> enemies_;
  std::vector<GateView> oldGates_;
  std::vector<FoeView> oldFoes_;
  std::vector<engine::Collider*> found_;
  Volumes volumes_;
};

// --- the ground ---------------------------------------------------------------------------------

// Where the track has floor, probed with rays from above and remembered per cell for the level.
// A plan asks about thousands of cells, so the cells of the track's width sit in dense rows along
// z; a cell outside them (far to the side, or behind where the rows begin) goes to a map.
class GroundMap {
 public:
  enum class Cell : uint8_t { Floor, Hole, Raised };

  void reset() {
    rows_.clear();
    spill_.clear();
    placed_ = false;
    physics_ = nullptr;
  }
  void setReference(float y) { refY_ = y; }

  Cell at(engine::World& world, float x, float z, float distanceAhead) {
    const Sample& s = cell(world, cellIndex(x / kCellX), cellIndex(z / kCellZ));
    if (!s.hit) return Cell::Hole;
    // Ramps ahead may rise a little; a drop of more than a step is off the track.
    if (s.y < refY_ - 1.0f) return Cell::Hole;
    if (s.y > refY_ + 0.5f + 0.35f * distanceAhead || s.normalY < 0.6f) return Cell::Raised;
    return Cell::Floor;
  }

  // The floor height under a point, or NaN; used to follow the track's height under the player.
  float heightAt(engine::World& world, float x, float z) {
    const Sample s = probe(world, x, z);
    return s.hit ? s.y : std::numeric_limits<float>::quiet_NaN();
  }

 private:
  static constexpr float kCellX = 0.25f;
  static constexpr float kCellZ = 0.5f;
  // Cells -32..31 across: eight units to either side of the track's middle.
  static constexpr int64_t kRowFirst = -32;
  static constexpr int64_t kRowCells = 64;
  // Rows start a little behind the first cell asked about and reach far past any level's end.
  static constexpr int64_t kRowsBehind = 8;
  static constexpr int64_t kMostRows = 4096;

  struct Sample {
    bool hit = false;
    float y = 0;
    float normalY = 0;
  };
  struct Row {
    std::array<Sample, kRowCells> cells;
    uint64_t known = 0;
  };

  // floor() for the cell coordinates of a point on the track, without the library call.
  static int64_t cellIndex(float v) {
    const auto i = static_cast<int64_t>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
  }

  const Sample& cell(engine::World& world, int64_t ix, int64_t iz) {
    if (!placed_) {
      rowsFrom_ = iz - kRowsBehind;
      placed_ = true;
    }
    const auto col = static_cast<uint64_t>(ix - kRowFirst), row = static_cast<uint64_t>(iz - rowsFrom_);
    if (col < kRowCells && row < kMostRows) {
      if (row < rows_.size())
        if (const Row& r = rows_[row]; (r.known >> col) & 1) return r.cells[col];
      return learnCell(world, ix, iz, col, row);
    }
    return spilled(world, ix, iz);
  }

  // A cell outside the rows.
  [[gnu::noinline]] const Sample& spilled(engine::World& world, int64_t ix, int64_t iz) {
    const int64_t key = (ix << 32) ^ (iz & 0xffffffff);
    auto it = spill_.find(key);
    if (it == spill_.end()) it = spill_.emplace(key, probe(world, centre(ix, kCellX), centre(iz, kCellZ))).first;
    return it->second;
  }

  // A cell of the rows met for the first time.
  [[gnu::noinline]] const Sample& learnCell(engine::World& world, int64_t ix, int64_t iz, uint64_t col, uint64_t row) {
    if (row >= rows_.size()) rows_.resize(row + 1);
    Row& r = rows_[row];
    r.known |= uint64_t{1} << col;
    return r.cells[col] = probe(world, centre(ix, kCellX), centre(iz, kCellZ));
  }

  static float centre(int64_t i, float size) { return (static_cast<float>(i) + 0.5f) * size; }

  Sample probe(engine::World& world, float x, float z) {
    if (!physics_) physics_ = &engine::PhysicsWorld::of(world);
    Vec3 origin(x, refY_ + 4.0f, z);
    // Characters are not floor: the ray goes on below them.
    for (int i = 0; i < 6; ++i) {
      engine::RaycastHit hit;
      if (!physics_->raycast(origin, Vec3(0, -1, 0), 10.0f, ~0u, hit)) return {};
      if (!hit.collider) return {};
      if (onACharacter(hit.collider->object())) {
        origin.y = hit.point.y - 0.01f;
        continue;
      }
      return {true, hit.point.y, hit.normal.y};
    }
    return {};
  }

  // The player or an enemy at or above the object: one walk up for both.
  static bool onACharacter(const engine::SceneObject& o) {
    for (const engine::Transform* t = &o.transform(); t; t = t->parent())
      for (const auto& c : t->object().components())
        if (dynamic_cast<const game::PlayerController*>(c.get()) || dynamic_cast<const game::Enemy*>(c.get())) return true;
    return false;
  }

  std::vector<Row> rows_;
  int64_t rowsFrom_ = 0;
  bool placed_ = false;
  std::unordered_map<int64_t, Sample> spill_;
  engine::PhysicsWorld* physics_ = nullptr;
  float refY_ = 0;
};

// --- the plan -----------------------------------------------------------------------------------

struct Thing {
  enum class Kind { Gate, Foe } kind = Kind::Gate;
  const void* id = nullptr;  // the gate's pickup or the enemy, to tell one thing from another
  Footprint area;
  float value = 0;     // a gate's amount, or a shown enemy's strength
  bool shown = true;   // an enemy's strength is on its label
  bool hasReveal = false;
  Footprint reveal;
};

struct Mover {
  float x = 0, z = 0;
  float speed = 8;  // world units per second along the facing
  float lerp = 2;   // how far ahead the character aims at the target's x
  float radius = 0.4f;
};

// The character's own turning rule, run forward: each step it faces the point `lerp` ahead at the
// target's x and moves along that facing.
struct PathPoint {
  float x, z;
};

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

class Planner {
 public:
  // The steering target's x that gives the best run ahead.
  float choose(engine::World& world, GroundMap& ground, const Mover& m, float strength, const std::vector<Thing>& things,
               float lo, float hi, float current, float horizon) {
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

 private:
  float score(engine::World& world, GroundMap& ground, const Mover& m, float strength, const std::vector<Thing>& things, float lo,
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

  // If the label shows on the way in, a swerve to either side may still clear the fight volume.
  float unknownRisk(const Mover& m, const Thing& t, float lo, float hi) {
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

  std::vector<PathPoint> path_;
  std::vector<PathPoint> escape_;
};

enum class Role { None, Start, Next, Retry };

struct ScreenButton {
  engine::ui::Button* button;
  engine::ui::Rect rect;
  Role role;
};

Role roleOf(const engine::ui::Button& b) {
  // What a button raises says what it is for, whatever it is called.
  for (const engine::WiredCall& call : b.onClick.calls()) {
    if (!call.asset) continue;
    const std::string& name = call.asset->assetName();
    if (name == kNextLevel) return Role::Next;
    if (name == kRestartLevel) return Role::Retry;
    if (name == kRunStart) return Role::Start;
  }
  std::string names = lower(b.object().name());
  if (const engine::Transform* parent = b.object().transform().parent()) {
    names += ' ';
    names += lower(parent->object().name());
  }
  if (contains(names, {"next", "continue", "claim"})) return Role::Next;
  if (contains(names, {"retry", "restart", "again", "try"})) return Role::Retry;
  if (contains(names, {"start", "play", "tap"})) return Role::Start;
  return Role::None;
}

float alphaOf(const engine::SceneObject& o) {
  float a = 1;
  for (const engine::Transform* t = &o.transform(); t; t = t->parent())
    if (const auto* g = t->object().getComponent<engine::ui::UiGroup>(); g && g->isActiveAndEnabled()) a *= g->alpha();
  return a;
}

// The buttons a person would see and could press now: live, faded fully in and on the screen.
std::vector<ScreenButton> visibleButtons(engine::World& world) {
  std::vector<engine::ui::Button*> all;
  collect(world, all);
  std::vector<ScreenButton> out;
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  for (engine::ui::Button* b : all) {
    if (!b->interactable || !b->isActiveAndEnabled()) continue;
    engine::ui::Rect r;
    if (!engine::ui::screenRectOf(b->object(), r) || r.width < 2 || r.height < 2) continue;
    if (r.x + r.width < 0 || r.y + r.height < 0 || r.x > w || r.y > h) continue;
    if (alphaOf(b->object()) < 0.9f) continue;
    out.push_back({b, r, roleOf(*b)});
  }
  return out;
}

// A start hint on the screen ("Tap to start"), where a person would put the finger.
bool startHint(engine::World& world, Vec2& at) {
  std::vector<engine::ui::UiRect*> rects;
  collect(world, rects);
  for (engine::ui::UiRect* r : rects) {
    if (!contains(lower(r->object().name()), {"hint", "tap", "start"})) continue;
    engine::ui::Rect rect;
    if (!engine::ui::screenRectOf(r->object(), rect) || alphaOf(r->object()) < 0.5f) continue;
    at = rect.center();
    return true;
  }
  return false;
}

}  // namespace

// --- the bot ------------------------------------------------------------------------------------

struct Autoplay::Bot {
  enum class Phase { Watching, BeforeRun, Running, AfterRun };

  explicit Bot(engine::World& w, uint32_t seed) : world(w), rng(seed ^ 0x5bd1e995u) {}

  engine::World& world;
  std::mt19937 rng;
  Hand hand;
  Phase phase = Phase::Watching;

  engine::Ref<game::PlayerController> controller;
  engine::Ref<engine::CharacterMover> mover;
  Quellan::FloatSO* strength = nullptr;

  // Before and after a run: when to act next, and how often it tried.
  double nextTry = 0;
  int tries = 0;
  bool finisherSeen = false;
  engine::Ref<engine::ui::Button> seenButton;
  double runEnded = 0;

  // Steering.
  Mover model;
  float targetEstimate = 0;
  float aim = 0;
  float limitLo = -kDefaultLimit, limitHi = kDefaultLimit;
  double straightSince = -1;
  double lastSteer = 0;
  std::vector<GateView> gates;
  std::vector<FoeView> foes;
  double nextScan = 0;
  TrackScan scan;
  GroundMap ground;
  Planner planner;
  // What is ahead this frame, and what the standing plan was made from.
  std::vector<Thing> things, planned;
  float plannedLo = 0, plannedHi = 0;
  double plannedAt = 0;
  struct Glide {
    float amount;
    double since;
  };
  std::vector<Glide> glides;

  double pause(double a, double b) { return uniform(rng, a, b); }
  Vec2 tremble(Vec2 p) { return p + Vec2(static_cast<float>(uniform(rng, -2, 2)), static_cast<float>(uniform(rng, -2, 2))); }

  void step(engine::TouchScreen& device) {
    const double now = world.clock().realTimeExact();
    const bool acted = hand.play(now, device);

    game::PlayerController* c = controller.get();
    if (!c) {
      // The level went away (or never came): start over with the next one.
      if (controller.isSet()) {
        hand.release(device);
        controller.reset();
        phase = Phase::Watching;
      }
      c = findFirst<game::PlayerController>(world);
      if (!c) return;
      meetLevel(*c, now);
    }

    switch (phase) {
      case Phase::Watching:
      case Phase::BeforeRun: beforeRun(*c, now); break;
      case Phase::Running: running(*c, now, acted, device); break;
      case Phase::AfterRun: afterRun(*c, now); break;
    }
  }

  void meetLevel(game::PlayerController& c, double now) {
    controller = &c;
    mover = c.object().getComponent<engine::CharacterMover>();
    if (!strength && engine::Assets::global().isLoaded(kStrength))
      strength = &engine::Assets::global().get<Quellan::FloatSO>(kStrength);
    phase = Phase::BeforeRun;
    // A person looks at the new level for a moment before touching it.
    nextTry = now + pause(0.6, 1.0);
    tries = 0;
    finisherSeen = false;
    seenButton.reset();
    // Limits learned on one level are not trusted on the next: a bump into something may have
    // taught them wrong.
    limitLo = -kDefaultLimit;
    limitHi = kDefaultLimit;
    gates.clear();
    foes.clear();
    glides.clear();
    ground.reset();
    nextScan = 0;
    replanNow();
  }

  // Where the finger goes to start: the start button, the hint, or the lower middle of the
  // screen; a later try takes the next place in case the first did not answer.
  Vec2 startPoint() {
    std::vector<Vec2> places;
    for (const ScreenButton& b : visibleButtons(world))
      if (b.role == Role::Start) places.push_back(b.rect.center());
    Vec2 hint;
    if (startHint(world, hint)) places.push_back(hint);
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    for (Vec2 p : {Vec2(w * 0.5f, h * 0.3f), Vec2(w * 0.5f, h * 0.5f), Vec2(w * 0.3f, h * 0.2f)})
      if (!overOtherButton(p)) places.push_back(p);
    if (places.empty()) places.push_back(Vec2(w * 0.5f, h * 0.3f));
    return tremble(places[static_cast<size_t>(tries) % places.size()]);
  }

  bool overOtherButton(Vec2 p) {
    for (const ScreenButton& b : visibleButtons(world))
      if (b.rect.contains(p) && b.role != Role::Start) return true;
    return false;
  }

  void beforeRun(game::PlayerController& c, double now) {
    if (c.IsActive()) {
      startRunning(c, now);
      return;
    }
    if (hand.busy() || now < nextTry) return;
    const double hold = pause(0.06, 0.12);
    hand.tap(now, startPoint(), hold);
    ++tries;
    // Give the game a moment to answer before trying again.
    nextTry = now + hold + 1.5;
  }

  void startRunning(game::PlayerController& c, double now) {
    phase = Phase::Running;
    finisherSeen = false;
    const Vec3 p = c.transform().position();
    // The target starts where the character stands; where it settles corrects this if not.
    targetEstimate = p.x;
    aim = p.x;
    straightSince = -1;
    lastSteer = now;
    ground.setReference(p.y - halfHeight());
    if (const float y = ground.heightAt(world, p.x, p.z); !std::isnan(y)) ground.setReference(y);
    if (engine::CharacterMover* m = mover.get()) model.radius = m->radius();
    nextScan = 0;
    replanNow();
  }

  float halfHeight() const {
    const engine::CharacterMover* m = mover.get();
    return m ? m->height() * 0.5f - m->center().y : 1.0f;
  }

  // Where the steering thumb rests: low in the middle, away from any button.
  Vec2 thumbHome() {
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    for (float y : {0.25f, 0.35f, 0.15f, 0.45f}) {
      const Vec2 p(w * 0.5f, h * y);
      bool clear = true;
      for (const ScreenButton& b : visibleButtons(world))
        if (b.rect.contains(p)) clear = false;
      if (clear) return tremble(p);
    }
    return tremble(Vec2(w * 0.5f, h * 0.25f));
  }

  void running(game::PlayerController& c, double now, bool acted, engine::TouchScreen& device) {
    if (!c.IsActive()) {
      // The run is over: won if the finisher came, failed otherwise.
      if (hand.down() && !hand.busy()) hand.lift(now + pause(0.05, 0.15));
      phase = Phase::AfterRun;
      runEnded = now;
      seenButton.reset();
      nextTry = now;
      return;
    }
    if (!c.ControlActive()) {
      // The finisher runs the character on its own; the thumb comes off the glass.
      finisherSeen = true;
      if (hand.down() && !hand.busy()) hand.lift(now + pause(0.1, 0.3));
      return;
    }
    if (hand.busy()) return;
    if (!hand.down()) {
      hand.press(now + pause(0.08, 0.18), thumbHome());
      return;
    }
    // A move in the frame the finger lands would be taken as part of the landing.
    if (acted) return;
    steer(c, now, device);
  }

  // A plan holds for a few frames: the character covers a fraction of a unit in them, and the
  // finger keeps dragging toward the planned target in between. It is made again at once when
  // what it was made from changed: a thing came into view or went by, a label showed, a gate's
  // amount or an enemy's strength changed, the limits moved, or the target was found elsewhere.
  bool planStale(double now, float lo, float hi) const {
    if (now - plannedAt >= kReplanSeconds || lo != plannedLo || hi != plannedHi || planned.size() != things.size()) return true;
    for (size_t i = 0; i < things.size(); ++i) {
      const Thing &a = things[i], &b = planned[i];
      if (a.id != b.id || a.value != b.value || a.shown != b.shown || a.hasReveal != b.hasReveal) return true;
    }
    return false;
  }

  void steer(game::PlayerController& c, double now, engine::TouchScreen& device) {
    const double dt = std::max(now - lastSteer, 1e-3);
    lastSteer = now;
    const Vec3 p = c.transform().position();
    model.x = p.x;
    model.z = p.z;
    if (learn(p, now)) replanNow();

    if (now >= nextScan) {
      scan.run(world, gates, foes);
      nextScan = now + 0.5;
    }
    const float horizon = std::clamp(model.speed * 2.2f, 8.0f, 40.0f);
    look(p, horizon, now, things);
    float lo = limitLo, hi = limitHi;
    if (lo > hi) std::swap(lo, hi);
    const float power = predictedStrength(now);
    if (planStale(now, lo, hi)) {
      aim = planner.choose(world, ground, model, power, things, lo, hi, aim, horizon);
      planned = things;
      plannedLo = lo;
      plannedHi = hi;
      plannedAt = now;
    }

    float px = (aim - targetEstimate) / kWorldPerPixel;
    const float most = kFingerSpeed * static_cast<float>(dt);
    px = std::clamp(px, -most, most);
    if (std::abs(px) < 0.5f) return;
    const float w = static_cast<float>(engine::Screen::width());
    const Vec2 to(hand.position().x + px, hand.position().y);
    if (to.x < 8 || to.x > w - 8) {
      // Out of room on the glass: lift and put the thumb back down in the middle; the target
      // stays where it is.
      hand.lift(now);
      hand.press(now + pause(0.05, 0.1), thumbHome());
      return;
    }
    hand.moveTo(to, device);
    targetEstimate = std::clamp(targetEstimate + px * kWorldPerPixel, lo, hi);
    // Whatever the character did before this drag says nothing about where the target is now.
    straightSince = -1;
  }

  // What the character's motion says about its speed, its turning and where the target really is;
  // true when the target turned out to be elsewhere than the bot thought.
  bool learn(const Vec3& p, double now) {
    engine::CharacterMover* m = mover.get();
    if (!m) return false;
    const Vec3 v = m->velocity();
    const float planar = std::hypot(v.x, v.z);
    if (planar > 0.1f && m->isGrounded()) model.speed = 0.9f * model.speed + 0.1f * planar;
    const float gap = targetEstimate - p.x;
    if (std::abs(gap) > 0.4f && std::abs(v.x) > 0.3f && v.z > 0.5f && (gap > 0) == (v.x > 0)) {
      const float lerp = gap * v.z / v.x;
      if (lerp > 0.05f && lerp < 50.0f) model.lerp = 0.85f * model.lerp + 0.15f * lerp;
    }
    // Running straight means the character has reached the target's x.
    const bool straight = v.z > 0.5f && std::abs(v.x) < 0.03f * v.z && m->isGrounded();
    if (!straight) {
      straightSince = -1;
      return false;
    }
    if (straightSince < 0) straightSince = now;
    if (now - straightSince < 0.3 || std::abs(p.x - targetEstimate) < 0.15f) return false;
    // The target did not go where the drags should have put it: it met a limit.
    if (targetEstimate > p.x && targetEstimate >= limitHi - 0.05f) limitHi = std::max(p.x, limitLo + 0.5f);
    if (targetEstimate < p.x && targetEstimate <= limitLo + 0.05f) limitLo = std::min(p.x, limitHi - 0.5f);
    targetEstimate = p.x;
    aim = p.x;
    return true;
  }

  void replanNow() { plannedAt = -std::numeric_limits<double>::infinity(); }

  float predictedStrength(double now) {
    float p = strength ? strength->Value() : 10.0f;
    for (const Glide& g : glides) p += g.amount * static_cast<float>(std::max(0.0, 1.0 - (now - g.since) / kGlideSeconds));
    glides.erase(std::remove_if(glides.begin(), glides.end(), [&](const Glide& g) { return now - g.since > kGlideSeconds; }),
                 glides.end());
    return p;
  }

  // The gates and enemies ahead, nearest first, into `out`; what the player has just run through
  // is booked.
  void look(const Vec3& p, float horizon, double now, std::vector<Thing>& out) {
    out.clear();
    for (GateView& g : gates) {
      game::MusclePickup* pickup = g.pickup.get();
      if (g.taken || !pickup || !pickup->isActiveAndEnabled()) continue;
      Thing t;
      t.kind = Thing::Kind::Gate;
      t.id = pickup;
      t.value = pickup->MuscleChange();
      if (!mergedFootprint(g.volumes, t.area)) {
        const Vec3 at = pickup->transform().position();
        t.area = {at.x - 1.0f, at.x + 1.0f, at.z - 0.25f, at.z + 0.25f};
      }
      if (p.z >= t.area.z0) {
        // Passed or in it: if the player is inside, the glide has begun.
        if (p.x > t.area.x0 - model.radius && p.x < t.area.x1 + model.radius) glides.push_back({t.value, now});
        g.taken = true;
        continue;
      }
      if (t.area.z0 > p.z + horizon) continue;
      out.push_back(t);
    }
    for (FoeView& f : foes) {
      game::Enemy* e = f.enemy.get();
      if (f.passed || !e || !e->isActiveAndEnabled()) continue;
      Thing t;
      t.kind = Thing::Kind::Foe;
      t.id = e;
      t.value = e->Strength();
      t.shown = e->Strength() > 0;
      if (!mergedFootprint(f.fight, t.area)) {
        const Vec3 at = e->transform().position();
        t.area = {at.x - 0.75f, at.x + 0.75f, at.z - 0.75f, at.z + 0.25f};
      }
      t.hasReveal = mergedFootprint(f.reveal, t.reveal);
      if (p.z >= t.area.z1) {
        f.passed = true;
        continue;
      }
      if (t.area.z0 > p.z + horizon) continue;
      out.push_back(t);
    }
    std::sort(out.begin(), out.end(), [](const Thing& a, const Thing& b) { return a.area.z0 < b.area.z0; });
  }

  void afterRun(game::PlayerController& c, double now) {
    if (c.IsActive()) {
      // The same level started again without a reload.
      startRunning(c, now);
      return;
    }
    if (hand.busy() || now < nextTry) return;
    const Role wanted = finisherSeen ? Role::Next : Role::Retry;
    const Role other = finisherSeen ? Role::Retry : Role::Next;
    const ScreenButton* pick = nullptr;
    const std::vector<ScreenButton> buttons = visibleButtons(world);
    for (const ScreenButton& b : buttons)
      if (b.role == wanted) pick = &b;
    // The screen may not offer the expected one; after a while take what it offers.
    if (!pick && now - runEnded > 5.0)
      for (const ScreenButton& b : buttons)
        if (b.role == other) pick = &b;
    if (!pick) {
      seenButton.reset();
      // A glance at the screen now and then, not a search of the scene every frame.
      nextTry = now + kLookAgainSeconds;
      if (now - runEnded > 12.0) {
        // Nothing to press: a person pokes the middle of the screen now and then.
        const Vec2 middle(static_cast<float>(engine::Screen::width()) * 0.5f, static_cast<float>(engine::Screen::height()) * 0.5f);
        hand.tap(now, tremble(middle), pause(0.06, 0.12));
        nextTry = now + 4.0;
      }
      return;
    }
    if (pick->button != seenButton.get()) {
      // Read the screen first: a short pause between seeing a button and pressing it.
      seenButton = pick->button;
      nextTry = now + pause(0.45, 0.9);
      return;
    }
    const double hold = pause(0.06, 0.12);
    hand.tap(now, tremble(pick->rect.center()), hold);
    // If the screen is still up after a while, the press did not take: press again.
    nextTry = now + hold + 2.5;
    seenButton.reset();
  }
};

Autoplay::Autoplay(engine::World& world) : world_(world) {
  engine::TouchScreen::of(world).addFeeder(*this);
  hooked_ = true;
}

Autoplay::~Autoplay() { shutdown(); }

Autoplay& Autoplay::of(engine::World& world) {
  if (auto* a = world.service<Autoplay>()) return *a;
  return world.addService<Autoplay>(world);
}

void Autoplay::start(uint32_t seed) { bot_ = std::make_unique<Bot>(world_, seed); }

void Autoplay::feed(engine::TouchScreen& device) {
  if (bot_) bot_->step(device);
}

void Autoplay::shutdown() {
  bot_.reset();
  if (!hooked_) return;
  hooked_ = false;
  if (auto* device = world_.service<engine::TouchScreen>()) device->removeFeeder(*this);
}

}  // namespace app
