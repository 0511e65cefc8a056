#include "game/legacy/level_manager.h"

#include <climits>
#include <string>
#include <utility>

#include "engine/data/registry.h"
#include "engine/input/touch_ui.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "game/legacy/config_check.h"
#include "game/legacy/money_manager.h"

namespace game::legacy {

engine::Ref<LevelManager> LevelManager::levelManagerInstance;

void LevelManager::created() { levelManagerInstance = this; }

void LevelManager::CurrentLevelToShow(int level) {
  currentLevelToShow = level;
  const std::string text = "LEVEL " + std::to_string(level);
  for (const auto& t : {currentLevelTMP, currentLevelWinTMP, currentLevelLoseTMP})
    if (t) t->setText(text);
}

int LevelManager::StoredLevel() {
  // An entry that is no integer at all is the store's to say and keep aside; a number that is no
  // level is this runner's.
  const int level = engine::prefs().readInt(kLevelKey, 1);
  if (level >= 1) return level;
  // Said once a run: the scene reloads for every attempt, and the entry stays as it is until a win.
  static bool told = false;
  if (!std::exchange(told, true))
    engine::log::warning(std::string("the glove runner's saved level \"") + kLevelKey + "\" is " + std::to_string(level) +
                         ", below the first level; playing level 1, and the entry is kept as it is until the next win");
  return 1;
}

void LevelManager::firstFrame() { CurrentLevelToShow(StoredLevel()); }

void LevelManager::everyFrame() {
  if (touchedScreen) return;
  if (!engine::pressBeganOffButtons(world())) return;
  touchedScreen = true;
  world().callLater(
      1.5f,
      [this] {
        if (tutoRoot) tutoRoot->setActive(false);
      },
      this);
}

void LevelManager::Win() {
  // A level is decided once: a second win (the boss's last hit after the gloves already ran out,
  // a wired call) would book the same coins again.
  if (levelFinished) return;
  levelFinished = true;
  if (winRoot) winRoot->setActive(true);
  if (moneyRoot) moneyRoot->setActive(true);
  if (MoneyManager* money = MoneyManager::moneyManagerInstance.get()) money->WinCoins();
  else ReportMissingManager(*this, "LevelManager", "MoneyManager");
  const int next = currentLevelToShow == INT_MAX ? INT_MAX : currentLevelToShow + 1;
  engine::prefs().setInt(kLevelKey, next);
  // Money and level go to disk together now: a game killed on the win screen keeps both.
  engine::prefs().flush();
  levelWon.raise(next);
  world().callLater(
      1.0f, [this] { ActivatedContinueButton(); }, this);
}

void LevelManager::Lose() {
  levelFinished = true;
  if (loseRoot) loseRoot->setActive(true);
  if (moneyRoot) moneyRoot->setActive(true);
  world().callLater(
      1.0f, [this] { ActivatedContinueButton(); }, this);
}

void LevelManager::ActivatedContinueButton() {
  if (loseContinueButton) loseContinueButton->setActive(true);
  if (winContinueButton) winContinueButton->setActive(true);
}

void registerLevelManager(engine::TypeRegistry& r) {
  r.component<LevelManager>("LevelManager")
      .field("currentLevelTMP", &LevelManager::currentLevelTMP)
      .required()
      .field("currentLevelWinTMP", &LevelManager::currentLevelWinTMP)
      .required()
      .field("currentLevelLoseTMP", &LevelManager::currentLevelLoseTMP)
      .required()
      .field("winRoot", &LevelManager::winRoot)
      .required()
      .field("loseRoot", &LevelManager::loseRoot)
      .required()
      .field("moneyRoot", &LevelManager::moneyRoot)
      .required()
      .field("winContinueButton", &LevelManager::winContinueButton)
      .required()
      .field("loseContinueButton", &LevelManager::loseContinueButton)
      .required()
      .field("tutoRoot", &LevelManager::tutoRoot)
      .required()
      .op("Win", &LevelManager::Win)
      .op("Lose", &LevelManager::Lose)
      .op("ActivatedContinueButton", &LevelManager::ActivatedContinueButton);
}

}  // namespace game::legacy
