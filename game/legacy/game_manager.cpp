#include "game/legacy/game_manager.h"

#include <memory>

#include "engine/data/registry.h"
#include "engine/input/touch_screen.h"
#include "engine/input/touch_ui.h"
#include "engine/scene/scene.h"
#include "engine/scene/world.h"
#include "game/settings/settings.h"

namespace game::legacy {

engine::Ref<GameManager> GameManager::gameManagerInstance;

namespace {

// Everything goes, the main loop's record included: a full reset means a fresh install of the
// game's progress. The player's sound and vibration settings stay, as they would on a phone's
// reset-progress button. Flushed at once, so a game killed during the fade does not bring the old
// progress back.
void eraseEverything() { settings::eraseAllButSettings(); }

}  // namespace

void GameManager::created() { gameManagerInstance = this; }

void GameManager::StartReload() {
  startRoutine(LoadSceneAsync(world().scenes().activeSceneIndex()));
  alreadyLoadingScene = true;
}

void GameManager::ResetScene() {
  if (alreadyLoadingScene) return;
  StartReload();
}

void GameManager::FullReset() {
  if (alreadyLoadingScene) return;
  eraseEverything();
  StartReload();
}

void GameManager::everyFrame() {
  if (!resetOnDoubleClick) return;
  engine::TouchScreen& touch = engine::TouchScreen::of(world());
  // Taps on buttons are the buttons' own: two quick taps on the settings gear erase nothing.
  if (!engine::pressBeganOffButtons(world())) return;
  const float now = world().clock().gameTime();
  const int height = touch.screenHeight();
  if (now - lastCLickTime < timingDoubleClick && !alreadyLoadingScene &&
      touch.pointerPosition().y > static_cast<float>(height - height / 4)) {
    eraseEverything();
    StartReload();
  }
  lastCLickTime = now;
}

engine::Routine GameManager::LoadSceneAsync(int sceneIndex) {
  std::shared_ptr<engine::SceneOperation> load = world().scenes().loadAsync(sceneIndex, engine::LoadMode::Single);
  load->allowSceneActivation = false;
  if (blackScreenAnimator) blackScreenAnimator->setTrigger("FadeOut");
  co_await engine::Seconds{0.75f};
  // A held-back load stops at 0.9 and stays there; reaching it is the whole of "ready".
  while (load->progress() < 0.9f) co_await engine::NextFrame{};
  load->allowSceneActivation = true;
  alreadyLoadingScene = false;
}

void registerGameManager(engine::TypeRegistry& r) {
  r.component<GameManager>("GameManager")
      .field("timingDoubleClick", &GameManager::timingDoubleClick)
      .field("resetOnDoubleClick", &GameManager::resetOnDoubleClick)
      .field("blackScreenAnimator", &GameManager::blackScreenAnimator)
      .required()
      .op("ResetScene", &GameManager::ResetScene)
      .op("FullReset", &GameManager::FullReset);
}

}  // namespace game::legacy
