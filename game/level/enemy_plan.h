#pragma once
// The arithmetic of planning a track's enemies: how many are beatable, and how the strength
// budget is cut among them. Kept apart from the creator so the numbers can be checked on their own.
#include <vector>

namespace game::enemy_plan {

// The larger of the always-beatable count and the share of all enemies, the share rounded up.
// A share of nothing (0, negative, not a number) asks for none; a share above the whole is read
// as the whole, since no more enemies than there are can be made beatable.
int beatableCount(int enemyCount, int giveStrengthCount, float beatableShare);

// Cuts `budget` at count - 1 random points in [0, budget) into `count` pieces, in cut order. The
// pieces add up to the budget, every one is 0 or more and the last is at least 1. One piece is the
// whole budget; no piece draws nothing. A budget below 1 cannot be shared: every piece is 0 (which
// an enemy reads as 1) and nothing is drawn.
std::vector<int> cutBudget(int budget, int count);

}  // namespace game::enemy_plan
