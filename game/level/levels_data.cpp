#include "game/level/levels_data.h"

#include <algorithm>
#include <cstdint>

namespace game {

const PremadeLevel* LevelsDataSO::PremadeFor(int32_t level) const {
  for (const PremadeLevel& premade : PremadeLevels)
    if (premade.Level == level) return &premade;
  return nullptr;
}

bool LevelsDataSO::CanLay(const SetPieceSO* piece) { return piece && piece->Template && piece->ZScale > 0; }

bool LevelsDataSO::Allows(const SetPieceSO& piece, int32_t level) {
  const int32_t last = piece.MaxLevel < 0 ? INT32_MAX : piece.MaxLevel;
  return piece.MinLevel <= level && level <= last;
}

bool LevelsDataSO::CanBuild(int32_t level) const {
  if (const PremadeLevel* premade = PremadeFor(level)) return static_cast<bool>(premade->LevelTemplate);
  return std::any_of(SetPieces.begin(), SetPieces.end(), [level](const SetPieceSO* p) { return CanLay(p) && Allows(*p, level); });
}

std::optional<int32_t> LevelsDataSO::LowestBuildableLevel() const {
  std::optional<int32_t> lowest;
  auto take = [&lowest](int32_t level) {
    if (!lowest || level < *lowest) lowest = level;
  };
  for (const PremadeLevel& premade : PremadeLevels)
    if (CanBuild(premade.Level)) take(premade.Level);
  // A piece's range builds from its first level on, except where a premade track without a
  // template stands in the way; there are only so many of those.
  for (const SetPieceSO* piece : SetPieces) {
    if (!CanLay(piece)) continue;
    for (int32_t level = piece->MinLevel; Allows(*piece, level); ++level) {
      if (CanBuild(level)) {
        take(level);
        break;
      }
      if (level == INT32_MAX) break;
    }
  }
  return lowest;
}

}  // namespace game
