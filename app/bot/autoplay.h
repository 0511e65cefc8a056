#pragma once
// --autoplay: a bot that plays the main loop the way a person does. It looks at the world (the
// player, the ground of the track, the strength gates, the enemies and the strength on their
// labels, the buttons on the screen) and acts only through the touch screen's feed: a tap to
// start, one finger held down and dragged sideways to steer, and a tap on Next or Retry when a run
// is over, each tap after a short pause. Nothing it does reaches the game by another road, so a bot
// run goes down the same input path as a player's finger.
//
// How it steers: a few times a second, and at once when what lies ahead changes (a gate or enemy
// comes into view, a label shows), it tries a fan of sideways positions for the steering target,
// runs the character's own turning rule forward from where it is for a couple of seconds, and
// scores what each path runs into: gates by their signed amount, enemies it can beat by the
// strength they give, enemies it cannot beat and holes in the track as losses, enemies whose
// strength is not shown yet as a risk that depends on whether it could still swerve once their
// label shows. Each frame it drags the finger toward the best position of the standing plan. It
// cannot see the steering target, so it keeps its own estimate from its drags and resets it from
// where the character settles.
//
// Its pauses and tremble come from its own generator, seeded from the run's seed: the game's random
// draws are the same with or without the bot, and a seeded run repeats exactly.
#include <cstdint>
#include <memory>

#include "engine/input/touch_screen.h"
#include "engine/scene/world.h"

namespace app {

class Autoplay final : public engine::EngineService, public engine::TouchScreen::Feeder {
 public:
  explicit Autoplay(engine::World& world);
  ~Autoplay() override;
  Autoplay(const Autoplay&) = delete;
  Autoplay& operator=(const Autoplay&) = delete;

  // The world's bot, added and hooked to the world's touch screen on first use.
  static Autoplay& of(engine::World& world);

  // Starts watching and playing.
  void start(uint32_t seed);

  void feed(engine::TouchScreen& device) override;
  void shutdown() override;

 private:
  struct Bot;
  engine::World& world_;
  std::unique_ptr<Bot> bot_;
  bool hooked_ = false;
};

}  // namespace app
