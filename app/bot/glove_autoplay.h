#pragma once
// A bot for the glove runner that plays it the way a person does, through the touch screen's feed
// and nothing else: it presses and holds to start the run, drags the held finger sideways toward
// the glove pickups and the bots ahead (keeping off the edges, and clear of a bot whose punch the
// gloves could not afford), lets go when the character reaches the boss, taps through the fight at
// a human pace, and presses the continue button of the win or lose screen once it shows.
//
// It reads the world to decide (where the character, pickups, bots and buttons are), but every
// effect goes down the same input path as a finger, so a bot run proves the real controls work.
// Its pauses and jitter come from its own generator: the game's random draws are the same with or
// without the bot, and a run with the same seed repeats exactly.
//
// In any other scene it keeps its hands off the screen, so it can be added whatever loop is played.
#include <cstdint>
#include <memory>

#include "engine/input/touch_screen.h"
#include "engine/scene/world.h"

namespace app {

class GloveAutoplay final : public engine::EngineService, public engine::TouchScreen::Feeder {
 public:
  explicit GloveAutoplay(engine::World& world, uint32_t seed = 1);
  ~GloveAutoplay() override;
  GloveAutoplay(const GloveAutoplay&) = delete;
  GloveAutoplay& operator=(const GloveAutoplay&) = delete;

  // Rounds played to an outcome so far (won or lost), counted when the result screen shows.
  int roundsWon() const;
  int roundsLost() const;

  void feed(engine::TouchScreen& device) override;
  void shutdown() override;

  struct Brain;

 private:
  engine::World& world_;
  std::unique_ptr<Brain> brain_;
  bool hooked_ = false;
};

// Adds the bot to the world (once; a second call keeps the first) and hooks it to the world's
// touch screen ahead of the frame's settling.
void addGloveAutoplay(engine::World& world);

}  // namespace app
