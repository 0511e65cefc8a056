/*
 * Ties the field names used in the level content to the members that hold them, for the level data
 * kinds and for the level creator. Each chain starts with a type, and a required() or range() in
 * it applies to the field named just before, so a new field must not be slipped in between the
 * two. The creator's members are private and are reached here because it declares
 * registerLevelTypes a friend.
 */
#include "game/level/register.h"

#include "engine/data/registry.h"
#include "game/combat/enemy_holder.h"
#include "game/level/level_creator.h"
#include "game/level/levels_data.h"

namespace game {

namespace {
// A hundred times the longest shipped level: beyond it a float track loses its centimetres.
constexpr double kMaxTrackLength = 100000;
}  // namespace

void registerLevelTypes(engine::TypeRegistry& r) {
  r.record<PremadeLevel>("PremadeLevel")
      .field("Level", &PremadeLevel::Level)
      .field("LevelTemplate", &PremadeLevel::LevelTemplate)
      // An end before the start would put the finish behind the runner.
      .field("ZEnd", &PremadeLevel::ZEnd)
      .range(0, kMaxTrackLength);

  // ZScale has no range here; LevelsDataSO::CanLay is what turns away a piece whose length is 0 or
  // less.
  r.asset<SetPieceSO>("SetPieceSO")
      .field("Template", &SetPieceSO::Template)
      .field("ZScale", &SetPieceSO::ZScale)
      .field("MinLevel", &SetPieceSO::MinLevel)
      .field("MaxLevel", &SetPieceSO::MaxLevel);

  // PremadeLevels holds its records by value, while SetPieces holds pointers to separate assets
  // and may contain null, which CanLay checks for.
  r.asset<LevelsDataSO>("LevelsDataSO").field("PremadeLevels", &LevelsDataSO::PremadeLevels).field("SetPieces", &LevelsDataSO::SetPieces);

  r.asset<LevelObject>("LevelObject")
      .field("ID", &LevelObject::ID)
      .field("Name", &LevelObject::Name)
      .field("Template", &LevelObject::Template);
  // TileObject adds no members, so it lists no fields and names LevelObject as its base.
  r.asset<TileObject>("TileObject").base<LevelObject>();

  // The multiplier fields are not marked required, and LayMultiplierRow lays nothing without a
  // parent or a plate template. _minEnemyCount is optional too, since planning does not depend on
  // it.
  r.component<LevelCreator>("LevelCreator")
      .field("_currentLevel", &LevelCreator::_currentLevel)
      .required()
      .field("_levelsData", &LevelCreator::_levelsData)
      .required()
      .field("_endPieceTemplate", &LevelCreator::_endPieceTemplate)
      .field("_startOffset", &LevelCreator::_startOffset)
      // Triggers
      .field("_generateLevel", &LevelCreator::_generateLevel)
      .required()
      .field("_levelGenerated", &LevelCreator::_levelGenerated)
      .required()
      // Multipliers
      .field("_multiplierParent", &LevelCreator::_multiplierParent)
      .field("_multiplierTemplate", &LevelCreator::_multiplierTemplate)
      .field("_multiplierEndTemplate", &LevelCreator::_multiplierEndTemplate)
      .field("_multiplierSize", &LevelCreator::_multiplierSize)
      .field("_multiplierMax", &LevelCreator::_multiplierMax)
      .field("_multiplierStep", &LevelCreator::_multiplierStep)
      // Enemies
      .field("_enemyHolder", &LevelCreator::_enemyHolder)
      .required()
      .field("_minEnemyCount", &LevelCreator::_minEnemyCount)
      .field("_baseMaxLevel", &LevelCreator::_baseMaxLevel)
      .required()
      .field("_maxLevelStep", &LevelCreator::_maxLevelStep)
      .required()
      .field("_beatablePercent", &LevelCreator::_beatablePercent)
      .required()
      // Enviroment
      .field("_minLength", &LevelCreator::_minLength)
      .required()
      .field("_maxLength", &LevelCreator::_maxLength)
      .required()
      .field("_lengthStep", &LevelCreator::_lengthStep)
      .required()
      .field("_currentLength", &LevelCreator::_currentLength)
      .required()
      .op("GenerateMultipliers", &LevelCreator::GenerateMultipliers);
}

}  // namespace game
