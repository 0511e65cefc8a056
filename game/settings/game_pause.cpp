/*
 * Turns overlapping holds into a single pause through a shared list of holder pointers. The clock
 * and the audio are touched only when that list gains its first entry or loses its last.
 */
#include "game/settings/game_pause.h"

#include <algorithm>

#include "engine/audio/audio_system.h"

namespace game {

GamePause& GamePause::of(engine::World& world) {
  if (GamePause* p = world.service<GamePause>()) return *p;
  return world.addService<GamePause>(world);
}

void GamePause::hold(const void* holder) {
  if (std::find(holders_.begin(), holders_.end(), holder) != holders_.end()) return;
  holders_.push_back(holder);
  // Only the first hold saves the scale: a second would read the 0 set below, and the last release
  // would then restore 0.
  if (holders_.size() > 1) return;
  resumeScale_ = world_.clock().timeScale();
  world_.clock().setTimeScale(0);
  engine::AudioSystem::of(world_).setPaused(true);
}

void GamePause::release(const void* holder) {
  auto it = std::find(holders_.begin(), holders_.end(), holder);
  if (it == holders_.end()) return;
  holders_.erase(it);
  if (!holders_.empty()) return;
  world_.clock().setTimeScale(resumeScale_);
  engine::AudioSystem::of(world_).setPaused(false);
}

void GamePause::shutdown() { holders_.clear(); }

}  // namespace game
