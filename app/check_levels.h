#pragma once
// --check-levels FIRST-LAST: every level of the range is built the way a play session builds it
// (level number set, level scene loaded, set-level raised, the creator builds, the scene unloaded)
// and what was built is held against what the game needs of its level data:
//  - a premade track or at least one set piece allowed at the level;
//  - set pieces that take room on the track (a length above 0);
//  - an end piece with the fifth child the multiplier row stands on;
//  - enough enemies for the strength planner: at least 2, enough Random ones to fill the beatable
//    count, and a strength budget of at least 1.
//  - one premade level per level number.
// A fault of one shared thing (a set piece, the end piece) is told once, at the first level of the
// range where it shows; faults of a level's own track are told for each level. Levels 0 and below
// are checked too (a save record without a level reads as 0): one the data makes nothing for is
// told with the level the creator builds instead, and counts as a problem only from level 1 on.
// Between two levels the emptied world runs one frame, so a long range holds one level at a time.
#include <ostream>
#include <utility>

#include "engine/scene/world.h"

namespace app {

// Writes one line per problem and a summary line to `out`; returns 0 when all is well, 1 when a
// problem was found. Bad content (a scene or asset that does not load) throws ContentError.
int checkLevels(engine::World& world, std::pair<int, int> range, std::ostream& out);

}  // namespace app
