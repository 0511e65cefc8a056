/*
 * Two steps of one plan: the count from the first is the number of pieces the second cuts, and
 * only the second draws random numbers.
 */
#include "game/level/enemy_plan.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/random.h"

namespace game::enemy_plan {

int beatableCount(int enemyCount, int giveStrengthCount, float beatableShare) {
  // Taken in float, as the tuning value is authored: 10 enemies at 0.3 ask for 4, not 3.
  const float wanted = std::ceil(static_cast<float>(enemyCount) * beatableShare);
  // Not-a-number fails the test and stays 0; capping before the cast keeps huge floats out of int.
  int fromShare = 0;
  if (wanted > 0) fromShare = wanted >= static_cast<float>(enemyCount) ? enemyCount : static_cast<int>(wanted);
  return std::max(giveStrengthCount, fromShare);
}

std::vector<int> cutBudget(int budget, int count) {
  if (count <= 0) return {};
  if (budget < 1) return std::vector<int>(static_cast<size_t>(count), 0);
  if (count == 1) return {budget};

  std::vector<int> cuts;
  cuts.reserve(static_cast<size_t>(count - 1));
  for (int i = 0; i < count - 1; ++i) cuts.push_back(engine::random::range(0, budget));
  std::sort(cuts.begin(), cuts.end());

  // Budget 100 with sorted cuts 20, 20, 70 gives 20, 0, 50, 30; unsorted cuts could give negative
  // pieces.
  std::vector<int> gaps(static_cast<size_t>(count));
  gaps[0] = cuts[0];
  for (size_t k = 1; k + 1 < gaps.size(); ++k) gaps[k] = cuts[k] - cuts[k - 1];
  gaps.back() = budget - cuts.back();
  return gaps;
}

}  // namespace game::enemy_plan
