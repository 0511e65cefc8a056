#include "game/combat/enemy.h"

#include <algorithm>
#include <limits>

#include "game/combat/enemy_holder.h"

namespace game {

void Enemy::StrengthChange(float value) {
  _strengthChange = value < 0 ? value : std::clamp(value, 1.0f, std::numeric_limits<float>::max());
}

void Enemy::activated() { _enemyHolder->AddEnemy(this); }

void Enemy::deactivated() { _enemyHolder->RemoveEnemy(this); }

}  // namespace game
