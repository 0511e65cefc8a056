/*
 * Finds the gates and enemies of the track with the trigger volumes that act on each, and flattens
 * colliders to rectangles in world x and z. A scan first notes which relays are wired to which
 * component, then rebuilds both lists from what the world holds now. Views of components seen
 * before are carried over, so their taken or passed marks survive. Where no wiring leads to a
 * component, its volume is sought in the hierarchy instead.
 */
#include "app/bot/track_scan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "app/bot/world_view.h"
#include "engine/data/wired_event.h"
#include "engine/physics/character_mover.h"
#include "engine/scene/scene_object.h"

namespace app::bot {

namespace {

using engine::Vec3;

// `found` is scratch, lent so that a scan allocates nothing once its lists have grown.
void triggersOn(const engine::SceneObject& o, Volumes& out, std::vector<engine::Collider*>& found) {
  found.clear();
  o.getComponents<engine::Collider>(found);
  // A CharacterMover is a collider too, but it is a body and not a volume to run into, so it is
  // left out even if it is a trigger.
  for (engine::Collider* c : found)
    if (c->isTrigger() && !dynamic_cast<engine::CharacterMover*>(c)) out.emplace_back(c);
}

void triggersBelow(const engine::SceneObject& o, Volumes& out, std::vector<engine::Collider*>& found) {
  triggersOn(o, out, found);
  // An inactive child cuts off its whole branch; the object the search starts from is not checked.
  for (const engine::Transform* child : o.transform().children())
    if (child->object().activeInHierarchy()) triggersBelow(child->object(), out, found);
}

// The view of `thing` from the last scan, with what it had booked, or a new one.
template <class View, class T>
View reclaim(std::vector<View>& old, T* thing, engine::Ref<T> View::*ref) {
  // `thing` must not be null, since a view that was already emptied would match it.
  for (View& v : old)
    if ((v.*ref).get() == thing) {
      View out = std::move(v);
      (v.*ref).reset();  // NOLINT(bugprone-use-after-move): the moved-from view is emptied so it is never reclaimed twice
      return out;
    }
  View v;
  v.*ref = thing;
  return v;
}

}  // namespace

bool footprintOf(const engine::Collider& c, Footprint& out) {
  const engine::Transform& t = c.object().transform();
  // A mirrored object has a negative scale, which would turn the half extents negative and swap
  // the rectangle's edges.
  const Vec3 scale = glm::abs(t.lossyScale());
  Vec3 half(0.0f);
  if (auto* box = dynamic_cast<const engine::BoxCollider*>(&c)) {
    half = box->size() * scale * 0.5f;
  } else if (auto* sphere = dynamic_cast<const engine::SphereCollider*>(&c)) {
    // The largest axis scale sets the radius: 0.5 under a scale of (1, 2, 1) gives 1 in every
    // direction.
    half = Vec3(sphere->radius() * std::max({scale.x, scale.y, scale.z}));
  } else if (auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&c)) {
    const float r = capsule->radius() * std::max({scale.x, scale.y, scale.z});
    half = Vec3(r);
    // A capsule is never shorter than its round ends: radius 0.5 and height 0.6 at scale 1 give a
    // half length of 0.5, not 0.3.
    half[capsule->direction()] = std::max(r, capsule->height() * 0.5f * scale[capsule->direction()]);
  } else {
    return false;
  }
  const engine::Quat q = t.rotation();
  const Vec3 centre = t.position() + q * (c.center() * scale);
  // The box's extent along world x and z, whatever way it is turned.
  const glm::mat3 r = glm::mat3_cast(q);
  // Column i of the matrix is the collider's own axis i in world space. Half extents of 1 along x
  // and 0.5 along z, turned 45 degrees about y, give 0.71 + 0.35 = 1.06 both ways. Round shapes
  // are measured by their enclosing box, so when turned they come out larger rather than smaller.
  float hx = 0, hz = 0;
  for (int i = 0; i < 3; ++i) {
    hx += std::abs(r[i][0]) * half[i];
    hz += std::abs(r[i][2]) * half[i];
  }
  out = {centre.x - hx, centre.x + hx, centre.z - hz, centre.z + hz};
  return true;
}

bool mergedFootprint(const Volumes& volumes, Footprint& out) {
  bool any = false;
  for (const auto& ref : volumes) {
    engine::Collider* c = ref.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    Footprint f;
    if (!footprintOf(*c, f)) continue;
    // The union also covers gaps: x ranges -2..-1 and 1..2 merge to -2..2. If no volume is usable,
    // `out` stays untouched and the result is false, on which look() falls back to a box around
    // the object's position.
    if (!any) out = f;
    else out = {std::min(out.x0, f.x0), std::max(out.x1, f.x1), std::min(out.z0, f.z0), std::max(out.z1, f.z1)};
    any = true;
  }
  return any;
}

void TrackScan::run(engine::World& world, std::vector<GateView>& gates, std::vector<FoeView>& foes) {
  relays_.clear();
  collect(world, relays_);
  wired_.clear();
  for (game::EventTriggerCollider* relay : relays_) {
    // One relay can serve several components and one component several relays, so each matching
    // call gets its own entry.
    for (const engine::WiredCall& call : relay->OnEnter.calls()) {
      engine::Component* target = call.component.get();
      if (!target || !call.op) continue;
      if (dynamic_cast<game::MusclePickup*>(target) && call.op->name == "DoAction") wired_.push_back({target, Wire::Gate, relay});
      if (dynamic_cast<game::Enemy*>(target) && call.op->name == "SetStrength") wired_.push_back({target, Wire::Reveal, relay});
      if (dynamic_cast<game::Enemy*>(target) && call.op->name == "Fight") wired_.push_back({target, Wire::Fight, relay});
    }
  }

  // The previous views move aside for reclaim to pick from. Those whose component is no longer
  // found are dropped with the final clear.
  oldGates_.swap(gates);
  gates.clear();
  pickups_.clear();
  collect(world, pickups_);
  for (game::MusclePickup* p : pickups_) {
    GateView g = reclaim(oldGates_, p, &GateView::pickup);
    g.volumes.clear();
    wiredTo(p, Wire::Gate, g.volumes);
    if (g.volumes.empty()) triggersBelow(p->object(), g.volumes, found_);
    // Last resort: only the parent's own triggers are taken, because searching below it would
    // bring in the volumes of sibling objects.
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
    // The reveal volumes must be filled in by now, as ownFightVolume leaves them out of its
    // choice.
    if (f.fight.empty()) ownFightVolume(*e, f);
    foes.push_back(std::move(f));
  }
  oldFoes_.clear();
}

void TrackScan::wiredTo(const void* target, Wire wire, Volumes& out) {
  for (const Wired& w : wired_)
    if (w.target == target && w.wire == wire) triggersOn(w.relay->object(), out, found_);
}

// The enemy's own fight volume: of its relays' triggers, the one nearest to it along z that is
// not the label's.
void TrackScan::ownFightVolume(game::Enemy& e, FoeView& f) {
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
      // Distance is taken from the middle of the volume's depth: for an enemy at z = 20, a trigger
      // over 18..19 (1.5 away) beats one over 12..14 (7 away). On a tie the first one found stays.
      const float d = std::abs((fp.z0 + fp.z1) * 0.5f - ez);
      if (d < best) {
        best = d;
        // Assigning replaces the earlier candidate, so at most one volume remains; with no
        // candidate the list stays empty.
        f.fight.assign(1, v);
      }
    }
  }
}

}  // namespace app::bot
