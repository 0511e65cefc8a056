#pragma once
// Reloads the glove runner's scene behind a black fade: plainly for the next attempt, or with
// every saved entry erased. A reload under way ignores further requests until the new scene is
// allowed in.
#include "engine/anim/animator.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/time/routine.h"

namespace engine {
class TypeRegistry;
}

namespace game::legacy {

class GameManager : public engine::Component {
 public:
  static engine::Ref<GameManager> gameManagerInstance;

  float timingDoubleClick = 0.25f;
  // Off unless a scene asks for it: an accidental double tap must never erase a player's progress.
  bool resetOnDoubleClick = false;
  engine::Ref<engine::Animator> blackScreenAnimator;
  float lastCLickTime = 0;
  bool alreadyLoadingScene = false;

  void created() override;
  void everyFrame() override;

  void ResetScene();
  void FullReset();
  engine::Routine LoadSceneAsync(int sceneIndex);

 private:
  void StartReload();
};

void registerGameManager(engine::TypeRegistry& registry);

}  // namespace game::legacy
