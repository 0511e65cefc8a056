#pragma once
// The main loop's bot, shared by the files that make it up: the run's phases and the taps through
// the screens around it, and the steering during it.
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "app/bot/autoplay.h"
#include "app/bot/ground_map.h"
#include "app/bot/hand.h"
#include "app/bot/planner.h"
#include "app/bot/track_scan.h"
#include "app/bot/world_view.h"
#include "engine/physics/character_mover.h"
#include "engine/scene/handle.h"
#include "engine/ui/button.h"
#include "game/core/variables.h"
#include "game/player/player_controller.h"

namespace app {

namespace bot {

// The steering target's limits when the player's configuration keeps the defaults; narrower ones
// are learned in play, from where the character settles.
constexpr float kDefaultLimit = 3.0f;

}  // namespace bot

struct Autoplay::Bot {
  enum class Phase { Watching, BeforeRun, Running, AfterRun };

  explicit Bot(engine::World& w, uint32_t seed) : world(w), rng(seed ^ 0x5bd1e995u) {}

  engine::World& world;
  std::mt19937 rng;
  bot::Hand hand;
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
  bot::Mover model;
  float targetEstimate = 0;
  float aim = 0;
  float limitLo = -bot::kDefaultLimit, limitHi = bot::kDefaultLimit;
  double straightSince = -1;
  double lastSteer = 0;
  std::vector<bot::GateView> gates;
  std::vector<bot::FoeView> foes;
  double nextScan = 0;
  bot::TrackScan scan;
  bot::GroundMap ground;
  bot::Planner planner;
  // What is ahead this frame, and what the standing plan was made from.
  std::vector<bot::Thing> things, planned;
  float plannedLo = 0, plannedHi = 0;
  double plannedAt = 0;
  struct Glide {
    float amount;
    double since;
  };
  std::vector<Glide> glides;

  double pause(double a, double b) { return bot::uniform(rng, a, b); }
  engine::Vec2 tremble(engine::Vec2 p) {
    return p + engine::Vec2(static_cast<float>(bot::uniform(rng, -2, 2)), static_cast<float>(bot::uniform(rng, -2, 2)));
  }

  void step(engine::TouchScreen& device);
  void meetLevel(game::PlayerController& c, double now);

  // Where the finger goes to start: the start button, the hint, or the lower middle of the
  // screen; a later try takes the next place in case the first did not answer.
  engine::Vec2 startPoint();
  bool overOtherButton(engine::Vec2 p);
  void beforeRun(game::PlayerController& c, double now);

  // Where the steering thumb rests: low in the middle, away from any button.
  engine::Vec2 thumbHome();
  void running(game::PlayerController& c, double now, bool acted, engine::TouchScreen& device);
  void afterRun(game::PlayerController& c, double now);

  // Steering, during a run.
  void startRunning(game::PlayerController& c, double now);
  float halfHeight() const;

  // A plan holds for a few frames: the character covers a fraction of a unit in them, and the
  // finger keeps dragging toward the planned target in between. It is made again at once when
  // what it was made from changed: a thing came into view or went by, a label showed, a gate's
  // amount or an enemy's strength changed, the limits moved, or the target was found elsewhere.
  bool planStale(double now, float lo, float hi) const;
  void steer(game::PlayerController& c, double now, engine::TouchScreen& device);

  // What the character's motion says about its speed, its turning and where the target really is;
  // true when the target turned out to be elsewhere than the bot thought.
  bool learn(const engine::Vec3& p, double now);
  float predictedStrength(double now);

  // The gates and enemies ahead, nearest first, into `out`; what the player has just run through
  // is booked.
  void look(const engine::Vec3& p, float horizon, double now, std::vector<bot::Thing>& out);
  // The next frame that steers makes a new plan.
  void replanNow() { plannedAt = -std::numeric_limits<double>::infinity(); }
};

}  // namespace app
