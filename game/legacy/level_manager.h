#pragma once
// The level of the glove runner: its number on screen and in the preferences, the tutorial hint,
// and the win and lose screens with continue buttons that appear a second after the outcome.
// Every level plays in the same scene; only the number shown changes.
#include "engine/data/event.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/ui/text.h"

namespace engine {
class SceneObject;
class TypeRegistry;
}  // namespace engine

namespace game::legacy {

class LevelManager : public engine::Component {
 public:
  static engine::Ref<LevelManager> levelManagerInstance;
  static constexpr const char* kLevelKey = "CurrentLevel";
  // Raised once a level is won and the next one is on disk, with that next level's number: for
  // whoever outside the scene follows the player's progress (the program's level count).
  static inline engine::Event<int> levelWon;

  engine::Ref<engine::ui::Text> currentLevelTMP;
  engine::Ref<engine::ui::Text> currentLevelWinTMP;
  engine::Ref<engine::ui::Text> currentLevelLoseTMP;
  engine::Ref<engine::SceneObject> winRoot;
  engine::Ref<engine::SceneObject> loseRoot;
  engine::Ref<engine::SceneObject> moneyRoot;
  engine::Ref<engine::SceneObject> winContinueButton;
  engine::Ref<engine::SceneObject> loseContinueButton;
  engine::Ref<engine::SceneObject> tutoRoot;
  bool levelFinished = false;
  bool touchedScreen = false;

  int CurrentLevelToShow() const { return currentLevelToShow; }
  // Writes "LEVEL n" into all three texts.
  void CurrentLevelToShow(int level);

  // The level to play from the preferences: 1 when there is none, and when what is there is not a
  // level (not an integer, or 0 or below), which is said.
  static int StoredLevel();

  void created() override;
  void firstFrame() override;
  void everyFrame() override;

  void Win();
  void Lose();
  void ActivatedContinueButton();

 private:
  int currentLevelToShow = 0;
};

void registerLevelManager(engine::TypeRegistry& registry);

}  // namespace game::legacy
