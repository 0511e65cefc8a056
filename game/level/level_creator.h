#pragma once
// Builds the track of each freshly loaded level scene: the premade track of the current level when
// there is one, otherwise a run of random set pieces closed by the end piece. Then it plans the
// enemies' strengths, publishes the level length, batches the static scenery and says so. A level
// the data cannot build at all (a save at level 0, a number wrapped negative) gets the track of
// the lowest level the data can build, with a warning, so the player is never left loading.
#include <string>
#include <utility>
#include <vector>

#include "engine/data/template.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "game/core/channels.h"
#include "game/core/variables.h"
#include "game/level/levels_data.h"

namespace engine {
class SceneObject;
class Transform;
class TypeRegistry;
}  // namespace engine

namespace game {

class EnemyHolderSO;

class LevelCreator : public engine::Component {
 public:
  // The end piece's child that carries the multiplier row.
  static constexpr int kMultiplierSlot = 4;

  // What the creator builds from, for a tool that holds the level data against exactly what the
  // creator sees. An unset reference is null; `endPiece` is the end piece's template name, "" when
  // unset.
  struct Settings {
    Quellan::IntSO* currentLevel = nullptr;
    LevelsDataSO* levelsData = nullptr;
    TriggerChannelSO* generateLevel = nullptr;
    TriggerChannelSO* levelGenerated = nullptr;
    EnemyHolderSO* enemyHolder = nullptr;
    Quellan::IntSO* baseMaxLevel = nullptr;
    Quellan::IntSO* maxLevelStep = nullptr;
    Quellan::FloatSO* beatablePercent = nullptr;
    std::string endPiece;
  };
  Settings GetSettings() const;
  // The configured fields a build cannot do without that are unset, by their names in the
  // content; empty when the creator can build.
  std::vector<std::string> MissingSettings() const;

  void activated() override;

  // Lays the multiplier row under _multiplierParent (the end piece's fifth child).
  void GenerateMultipliers();

 private:
  void SetLevel();
  void GenerateLevelEnviroment();
  void GeneratePremadeLevel(const PremadeLevel& level);
  // `level` is the level the track is built for: the current level, or the lowest level the data
  // can build when the current one cannot be.
  void GenerateRandomLevel(int level);
  std::vector<engine::SceneObject*> GetStaticChildren(engine::Transform& tr);
  void SetEnemyLevels(int level);
  void TakeMultiplierParent(engine::SceneObject& endPiece);

  // Level 1 is the shortest random level.
  Quellan::IntSO* _currentLevel = nullptr;
  LevelsDataSO* _levelsData = nullptr;
  engine::TemplateRef _endPieceTemplate;
  // Where the track begins along z.
  float _startOffset = 0;

  // Triggers
  TriggerChannelSO* _generateLevel = nullptr;
  TriggerChannelSO* _levelGenerated = nullptr;

  // Multipliers
  engine::Ref<engine::Transform> _multiplierParent;
  engine::TemplateRef _multiplierTemplate;
  engine::TemplateRef _multiplierEndTemplate;
  float _multiplierSize = 1;
  float _multiplierMax = 10;
  float _multiplierStep = 0.1f;

  // Enemies
  EnemyHolderSO* _enemyHolder = nullptr;
  // Kept for the level data; planning needs two enemies whatever this holds.
  Quellan::IntSO* _minEnemyCount = nullptr;
  Quellan::IntSO* _baseMaxLevel = nullptr;
  Quellan::IntSO* _maxLevelStep = nullptr;
  // A fraction: 0.5 makes half of the enemies beatable.
  Quellan::FloatSO* _beatablePercent = nullptr;

  // Enviroment
  Quellan::FloatSO* _minLength = nullptr;
  Quellan::FloatSO* _maxLength = nullptr;
  Quellan::FloatSO* _lengthStep = nullptr;
  // The z of the end piece, which is the built level's length from the world origin.
  Quellan::FloatSO* _currentLength = nullptr;

  friend void registerLevelTypes(engine::TypeRegistry&);
};

}  // namespace game
