#pragma once
// Runs the level cycle from the boot scene: loads the saved progress, loads the level scene
// beside the boot scene, and replaces it for every new attempt behind the loading screen. It talks
// to the level only through the level variable, the save asset and four trigger channels.
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "game/core/channels.h"
#include "game/core/variables.h"
#include "game/flow/save_channel.h"

namespace engine {
class SceneObject;
class SceneOperation;
}  // namespace engine

namespace game {

class GameMaster : public engine::Component {
 public:
  static constexpr int kLevelScene = 1;

  void created() override;
  void activated() override;
  void firstFrame() override;

 private:
  void LoadLevel(engine::SceneOperation* finishedUnload);
  void SceneLoaded(engine::SceneOperation& finishedLoad);
  void LevelReady();
  void LoadNexLevel();
  void LoadCurrentLevel();

  // The same asset the save uses for its level.
  Quellan::IntSO* _currentLevel = nullptr;
  SaveChannelSO* _save = nullptr;
  TriggerChannelSO* _setLevel = nullptr;
  TriggerChannelSO* _levelGenerated = nullptr;
  TriggerChannelSO* _restartLevel = nullptr;
  TriggerChannelSO* _nextLevel = nullptr;
  engine::Ref<engine::SceneObject> _loadingScreen;

  // From launch, and from every accepted restart or next-level request, until the new level
  // scene has been told to build. Requests in that window are dropped: a double tap must neither
  // skip a level nor unload a scene that is still on its way in.
  bool _reloading = true;

  friend void registerFlowTypes(engine::TypeRegistry&);
};

}  // namespace game
