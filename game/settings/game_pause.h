#pragma once
// The game's pause: the time scale at 0 and the sounds held, for as long as anything holds it
// (the window has lost the focus, a settings panel is open). Holders are counted by identity, so
// two reasons overlap without one's end cutting the other's short; the last to let go restores
// the time scale the game had when the first took hold.
//
// Only game time stops. Real time runs on, and with it every tween and real-time timer: a panel
// over a paused game still fades, and the loop's real-time timers keep counting.
#include "engine/scene/world.h"

namespace game {

class GamePause : public engine::EngineService {
 public:
  explicit GamePause(engine::World& world) : world_(world) {}
  static GamePause& of(engine::World& world);

  // Holding twice with the same holder is one hold; releasing a holder that holds nothing does
  // nothing.
  void hold(const void* holder);
  void release(const void* holder);
  bool paused() const { return !holders_.empty(); }

  // The world goes: nothing may stay paused for a holder that will never come back.
  void shutdown() override;

 private:
  engine::World& world_;
  std::vector<const void*> holders_;
  float resumeScale_ = 1;
};

}  // namespace game
