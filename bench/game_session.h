#pragma once
// The main loop booted in process the way the program boots it headless: every type registered,
// the real content, a scratch preferences file, the world's touch screen, layer matrix and camera
// system, the boot scene loaded, and frames stepped until the game master's level scene has been
// built. The level can then be rebuilt at any level number, as a restart does.
#include <memory>
#include <string>

#include "bench_support.h"
#include "engine/scene/world.h"

namespace engine {
class OffscreenContext;
class Scene;
}  // namespace engine

namespace game {
class TriggerChannelSO;
}

namespace bench {

class GameSession {
 public:
  // With `offscreen`, the world draws into it, as a --screenshot run does.
  explicit GameSession(engine::OffscreenContext* offscreen = nullptr);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // Boots to the first built level. False, with the reason in error(), if the content is not
  // there yet or does not come up.
  bool boot();
  const std::string& error() const { return error_; }

  engine::World& world() { return *world_; }
  // The loaded level scene, or nullptr.
  engine::Scene* levelScene() const;

  // The three parts of a restart, done at once rather than spread over the loader's frames:
  // unload the level scene, load it again beside the boot scene, raise the set-level channel so
  // its creator builds the track. `level` is written to the level variable first.
  void unloadLevel();
  void loadLevel(int level);
  void buildLevel();
  // Raises counted since the last call.
  int takeLevelsGenerated();

  // A finger down and up at the middle of the screen, fed at the next frame: it starts the run.
  void tapToStart();

 private:
  void heardGenerated() { ++generated_; }

  ScratchPrefs prefs_;
  std::unique_ptr<engine::World> world_;
  engine::OffscreenContext* offscreen_;
  game::TriggerChannelSO* setLevel_ = nullptr;
  game::TriggerChannelSO* levelGenerated_ = nullptr;
  int generated_ = 0;
  std::string error_;
};

}  // namespace bench
