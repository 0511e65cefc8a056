// How the main loop's bot steers during a run: it watches what lies ahead, keeps the standing plan
// fresh, and drags the finger toward the plan's target at a human speed.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/bot/autoplay_bot.h"
#include "engine/ui/screen.h"

namespace app {

namespace {

using engine::Vec2;
using engine::Vec3;

// The game moves its steering target this far per pixel of sideways finger travel.
constexpr float kWorldPerPixel = 0.05f;
// A quick but human swipe; a faster finger would look like a teleport in a recording.
constexpr float kFingerSpeed = 2000.0f;  // pixels per second
// How a pickup's glide runs: its amount over half a second.
constexpr double kGlideSeconds = 0.5;
// The longest a steering plan stands while nothing it was made from changes: six frames at 60,
// in which the character runs a little over half a unit.
constexpr double kReplanSeconds = 0.095;

}  // namespace

void Autoplay::Bot::startRunning(game::PlayerController& c, double now) {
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

float Autoplay::Bot::halfHeight() const {
  const engine::CharacterMover* m = mover.get();
  return m ? m->height() * 0.5f - m->center().y : 1.0f;
}

bool Autoplay::Bot::planStale(double now, float lo, float hi) const {
  if (now - plannedAt >= kReplanSeconds || lo != plannedLo || hi != plannedHi || planned.size() != things.size()) return true;
  for (size_t i = 0; i < things.size(); ++i) {
    const bot::Thing &a = things[i], &b = planned[i];
    if (a.id != b.id || a.value != b.value || a.shown != b.shown || a.hasReveal != b.hasReveal) return true;
  }
  return false;
}

void Autoplay::Bot::steer(game::PlayerController& c, double now, engine::TouchScreen& device) {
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

bool Autoplay::Bot::learn(const Vec3& p, double now) {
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

float Autoplay::Bot::predictedStrength(double now) {
  float p = strength ? strength->Value() : 10.0f;
  for (const Glide& g : glides) p += g.amount * static_cast<float>(std::max(0.0, 1.0 - (now - g.since) / kGlideSeconds));
  glides.erase(std::remove_if(glides.begin(), glides.end(), [&](const Glide& g) { return now - g.since > kGlideSeconds; }), glides.end());
  return p;
}

void Autoplay::Bot::look(const Vec3& p, float horizon, double now, std::vector<bot::Thing>& out) {
  out.clear();
  for (bot::GateView& g : gates) {
    game::MusclePickup* pickup = g.pickup.get();
    if (g.taken || !pickup || !pickup->isActiveAndEnabled()) continue;
    bot::Thing t;
    t.kind = bot::Thing::Kind::Gate;
    t.id = pickup;
    t.value = pickup->MuscleChange();
    if (!bot::mergedFootprint(g.volumes, t.area)) {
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
  for (bot::FoeView& f : foes) {
    game::Enemy* e = f.enemy.get();
    if (f.passed || !e || !e->isActiveAndEnabled()) continue;
    bot::Thing t;
    t.kind = bot::Thing::Kind::Foe;
    t.id = e;
    t.value = e->Strength();
    t.shown = e->Strength() > 0;
    if (!bot::mergedFootprint(f.fight, t.area)) {
      const Vec3 at = e->transform().position();
      t.area = {at.x - 0.75f, at.x + 0.75f, at.z - 0.75f, at.z + 0.25f};
    }
    t.hasReveal = bot::mergedFootprint(f.reveal, t.reveal);
    if (p.z >= t.area.z1) {
      f.passed = true;
      continue;
    }
    if (t.area.z0 > p.z + horizon) continue;
    out.push_back(t);
  }
  std::sort(out.begin(), out.end(), [](const bot::Thing& a, const bot::Thing& b) { return a.area.z0 < b.area.z0; });
}

}  // namespace app
