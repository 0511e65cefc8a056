#include "game/flow/game_master.h"

#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace game {

void GameMaster::created() { world().clock().setTargetFrameRate(60); }

void GameMaster::activated() {
  listen(_levelGenerated, engine::bind<&GameMaster::LevelReady>(this));
  listen(_restartLevel, engine::bind<&GameMaster::LoadCurrentLevel>(this));
  listen(_nextLevel, engine::bind<&GameMaster::LoadNexLevel>(this));
}

void GameMaster::firstFrame() {
  // Before the level scene exists, so its creator builds the saved level.
  _save->Load();
  LoadLevel(nullptr);
}

void GameMaster::LoadLevel(engine::SceneOperation*) {
  auto load = world().scenes().loadAsync(kLevelScene, engine::LoadMode::Additive);
  // Completion comes in a later frame; the handle keeps a callback from reaching a master that
  // has gone in the meantime.
  engine::Ref<GameMaster> self(this);
  load->onCompleted([self](engine::SceneOperation& op) {
    if (GameMaster* master = self.get()) master->SceneLoaded(op);
  });
}

void GameMaster::SceneLoaded(engine::SceneOperation&) {
  _setLevel->Invoke();
  _reloading = false;
}

void GameMaster::LevelReady() {
  if (engine::SceneObject* screen = _loadingScreen.get()) screen->setActive(false);
}

void GameMaster::LoadNexLevel() {
  if (_reloading) return;
  _currentLevel->Value(Quellan::IntSO::WrapAdd(_currentLevel->Value(), 1));
  // Saved before the old scene goes, so a launch after a kill during the reload starts here.
  _save->Save();
  LoadCurrentLevel();
}

void GameMaster::LoadCurrentLevel() {
  if (_reloading) return;
  _reloading = true;
  if (engine::SceneObject* screen = _loadingScreen.get()) screen->setActive(true);
  auto unload = world().scenes().unloadAsync(kLevelScene);
  engine::Ref<GameMaster> self(this);
  unload->onCompleted([self](engine::SceneOperation& op) {
    if (GameMaster* master = self.get()) master->LoadLevel(&op);
  });
}

}  // namespace game
