#pragma once
// The authored level data: premade tracks by level number, and the set pieces that random tracks
// are laid from.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/asset.h"
#include "engine/data/template.h"

namespace game {

// One premade track, stored inside the level data.
struct PremadeLevel {
  int32_t Level = 0;
  engine::TemplateRef LevelTemplate;
  // Where the end piece goes, measured along z from the track's start.
  float ZEnd = 0;
};

// Asset menu: "Level/Set Piece", default file name "New Set Piece".
class SetPieceSO : public engine::Asset {
 public:
  engine::TemplateRef Template;
  // Length along z; the next piece starts this far behind this one. Must be positive.
  float ZScale = 0;
  int32_t MinLevel = 0;
  // Any negative value: no last level.
  int32_t MaxLevel = 0;
};

// Asset menu: "Level/Holder", default file name "New Level Data Holder".
class LevelsDataSO : public engine::Asset {
 public:
  std::vector<PremadeLevel> PremadeLevels;
  // Set pieces for generated levels.
  std::vector<SetPieceSO*> SetPieces;

  // The first premade track for the level, which is the one built; none when it has none.
  const PremadeLevel* PremadeFor(int32_t level) const;
  // Whether a piece can be laid at all: it has a template and takes room on the track.
  static bool CanLay(const SetPieceSO* piece);
  // Both bounds inclusive; a negative MaxLevel means no last level.
  static bool Allows(const SetPieceSO& piece, int32_t level);
  // Whether the level gets a track: its premade one, when it has one and that has a template;
  // otherwise at least one piece that can be laid and is allowed at it.
  bool CanBuild(int32_t level) const;
  // The lowest level that CanBuild, or none when the data builds no level at all. The level
  // creator builds it in place of a level that cannot be built, so that a saved level the data
  // does not cover (0, or a number wrapped negative) still gets a track.
  std::optional<int32_t> LowestBuildableLevel() const;
};

// Authoring-only kinds; no game code reads them.
// Asset menu: "Level/Object", default file name "New Level Object".
class LevelObject : public engine::Asset {
 public:
  uint32_t ID = 0;
  std::string Name;
  engine::TemplateRef Template;
};

// Asset menu: "Level/Tile", default file name "New Tile".
class TileObject : public LevelObject {};

}  // namespace game
