#include "game/level/level_creator.h"

#include "game/level/multiplier.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/data/registry.h"
#include "engine/platform/log.h"
#include "engine/platform/random.h"
#include "engine/render/static_batching.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "game/combat/enemy.h"
#include "game/combat/enemy_holder.h"
#include "game/core/extensions.h"
#include "game/level/enemy_plan.h"

namespace game {

namespace {

template <class T>
void removeFirst(std::vector<T>& list, const T& item) {
  if (auto it = std::find(list.begin(), list.end(), item); it != list.end()) list.erase(it);
}

void placeOnTrack(engine::SceneObject& o, float z) { o.transform().setPosition(engine::Vec3(0, 0, z)); }

std::string shown(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

LevelCreator::Settings LevelCreator::GetSettings() const {
  return {.currentLevel = _currentLevel,
          .levelsData = _levelsData,
          .generateLevel = _generateLevel,
          .levelGenerated = _levelGenerated,
          .enemyHolder = _enemyHolder,
          .baseMaxLevel = _baseMaxLevel,
          .maxLevelStep = _maxLevelStep,
          .beatablePercent = _beatablePercent,
          .endPiece = _endPieceTemplate.name()};
}

// A missing end piece is told when a build is asked for, as it always was; a missing required
// reference is told when the creator is made, and it then builds nothing rather than crash the game.
std::vector<std::string> LevelCreator::MissingSettings() const {
  std::vector<std::string> missing;
  if (const engine::TypeInfo* type = engine::TypeRegistry::global().typeOf(*this)) missing = type->missing(*this);
  if (!_endPieceTemplate) missing.emplace_back("_endPieceTemplate");
  return missing;
}

void LevelCreator::activated() { listen(_generateLevel, engine::bind<&LevelCreator::SetLevel>(this)); }

void LevelCreator::SetLevel() {
  GenerateLevelEnviroment();
  // After the level-generated raise on purpose: the row is laid on the end piece that now stands.
  GenerateMultipliers();
}

void LevelCreator::GenerateMultipliers() {
  LayMultiplierRow(_multiplierParent.get(), _multiplierTemplate, _multiplierEndTemplate, _multiplierSize, _multiplierMax, _multiplierStep);
}

void LevelCreator::GenerateLevelEnviroment() {
  if (!_endPieceTemplate) {
    engine::log::error("the level creator on \"" + object().path() + "\" has no end piece template; nothing is built");
    return;
  }
  // The level number stays as it was saved or advanced; only what is built stands in for it.
  const int asked = *_currentLevel;
  int level = asked;
  if (!_levelsData->CanBuild(asked)) {
    if (const std::optional<int> lowest = _levelsData->LowestBuildableLevel()) {
      // Said once per build: the loading screen would otherwise stay up for good.
      const PremadeLevel* premade = _levelsData->PremadeFor(asked);
      engine::log::warning("level " + std::to_string(asked) + " of \"" + _levelsData->assetName() + "\" " +
                           (premade ? "has a premade track without a template" : "has no premade track and no set piece allowed at it") +
                           "; level " + std::to_string(*lowest) + " is built instead");
      level = *lowest;
    }
  }
  if (const PremadeLevel* premade = _levelsData->PremadeFor(level)) {
    GeneratePremadeLevel(*premade);
    return;
  }
  GenerateRandomLevel(level);
}

void LevelCreator::GeneratePremadeLevel(const PremadeLevel& level) {
  if (!level.LevelTemplate) {
    engine::log::error("the premade level " + std::to_string(level.Level) + " of \"" + _levelsData->assetName() +
                       "\" has no template; nothing is built");
    return;
  }
  placeOnTrack(level.LevelTemplate->instantiate(&transform()), _startOffset);
  engine::SceneObject& end = _endPieceTemplate->instantiate(&transform());
  placeOnTrack(end, _startOffset + level.ZEnd);
  TakeMultiplierParent(end);

  SetEnemyLevels(level.Level);
  _currentLength->Value(_startOffset + level.ZEnd);
  // A premade track is one authored whole: the batcher finds its static parts itself.
  engine::StaticBatching::combine(object());
  _levelGenerated->Invoke();
}

void LevelCreator::GenerateRandomLevel(int level) {
  std::vector<SetPieceSO*> allowed;
  for (size_t i = 0; i < _levelsData->SetPieces.size(); ++i) {
    SetPieceSO* piece = _levelsData->SetPieces[i];
    if (!piece || !piece->Template) {
      engine::log::warning("set piece " + (piece ? "\"" + piece->assetName() + "\"" : std::to_string(i)) + " of \"" +
                           _levelsData->assetName() + "\" has no template; it is left out of generated levels");
      continue;
    }
    // A piece that takes no room would never bring the track to its length.
    if (!(piece->ZScale > 0)) {
      engine::log::warning("set piece \"" + piece->assetName() + "\" has a ZScale of " + shown(piece->ZScale) +
                           "; it takes no room on the track and is left out of generated levels");
      continue;
    }
    if (LevelsDataSO::Allows(*piece, level)) allowed.push_back(piece);
  }
  if (allowed.empty()) {
    engine::log::error("level " + std::to_string(level) + " has no premade track and no set piece allowed at it; nothing is built");
    return;
  }

  float z = _startOffset;
  std::vector<SetPieceSO*> work = allowed;
  std::vector<engine::SceneObject*> statics;

  float length = *_minLength + *_lengthStep * Quellan::IntSO::WrapSub(level, 1);
  // The lower bound first, so a minimum above the maximum wins.
  if (length < *_minLength) length = *_minLength;
  else if (length > *_maxLength) length = *_maxLength;

  if (length > 0) {
    float laid = 0;
    while (laid < length) {
      // Every allowed piece once before any comes again.
      if (work.empty()) work = allowed;
      SetPieceSO* piece = Quellan::Extensions::GetRandomItem(work);
      // Far out a float stops growing by small steps; stop rather than lay pieces forever.
      if (!(laid + piece->ZScale > laid)) break;
      engine::SceneObject& placed = piece->Template->instantiate(&transform());
      const std::vector<engine::SceneObject*> found = GetStaticChildren(placed.transform());
      statics.insert(statics.end(), found.begin(), found.end());
      removeFirst(work, piece);
      placeOnTrack(placed, z);
      laid += piece->ZScale;
      z += piece->ZScale;
    }
  }

  engine::SceneObject& end = _endPieceTemplate->instantiate(&transform());
  placeOnTrack(end, z);
  TakeMultiplierParent(end);
  const std::vector<engine::SceneObject*> endStatics = GetStaticChildren(end.transform());
  statics.insert(statics.end(), endStatics.begin(), endStatics.end());

  _currentLength->Value(z);
  SetEnemyLevels(level);

  for (engine::SceneObject* o : statics) o->setName(o->name() + " BATCHED");
  engine::StaticBatching::combine(statics, object());
  _levelGenerated->Invoke();
}

void LevelCreator::TakeMultiplierParent(engine::SceneObject& endPiece) {
  _multiplierParent = endPiece.transform().child(kMultiplierSlot);
  if (!_multiplierParent)
    engine::log::error("the end piece \"" + _endPieceTemplate.name() + "\" has " + std::to_string(endPiece.transform().childCount()) +
                       " children; the multiplier row needs a fifth to stand on");
}

std::vector<engine::SceneObject*> LevelCreator::GetStaticChildren(engine::Transform& tr) {
  // Pre-order over the whole subtree: a static object below a moving one is still found.
  std::vector<engine::SceneObject*> out;
  if (tr.object().isStatic()) out.push_back(&tr.object());
  for (engine::Transform* child : tr.children()) {
    const std::vector<engine::SceneObject*> below = GetStaticChildren(*child);
    out.insert(out.end(), below.begin(), below.end());
  }
  return out;
}

void LevelCreator::SetEnemyLevels(int level) {
  if (_enemyHolder->Enemies().size() < 2) return;

  const int budget = Quellan::IntSO::WrapAdd(*_baseMaxLevel, Quellan::IntSO::WrapMul(*_maxLevelStep, level));

  std::vector<Enemy*> pool;  // may be made beatable
  std::vector<Enemy*> give;  // always beatable
  for (Enemy* e : _enemyHolder->Enemies()) {
    if (e->EnemyPresetType == EnemyType::Random) pool.push_back(e);
    else if (e->EnemyPresetType == EnemyType::GiveStrength) give.push_back(e);
  }

  const int count =
      enemy_plan::beatableCount(static_cast<int>(_enemyHolder->Enemies().size()), static_cast<int>(give.size()), *_beatablePercent);
  const std::vector<int> gaps = enemy_plan::cutBudget(budget, count);

  std::vector<Enemy*> beatable = give;
  for (int i = static_cast<int>(give.size()); i < count && !pool.empty(); ++i) {
    Enemy* picked = Quellan::Extensions::GetRandomItem(pool);
    removeFirst(pool, picked);
    beatable.push_back(picked);
  }

  // Everyone first outclasses the player by 50 to 300; the beatable ones are then overwritten.
  for (Enemy* e : _enemyHolder->Enemies()) e->StrengthChange(static_cast<float>(engine::random::range(5, 31) * -10));

  // The shares go out in random order, not in track order.
  for (size_t k = 0; k < gaps.size() && !beatable.empty(); ++k) {
    Enemy* picked = Quellan::Extensions::GetRandomItem(beatable);
    removeFirst(beatable, picked);
    picked->StrengthChange(static_cast<float>(gaps[k]));
  }
}

}  // namespace game
