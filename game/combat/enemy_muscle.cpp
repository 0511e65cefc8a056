#include "game/combat/enemy_muscle.h"

#include "game/character/body_shape.h"
#include "game/combat/enemy.h"

namespace game {

using body::glideScale;
using body::glideShapes;
using body::scaleFraction;

void EnemyMuscleManager::activated() { listen(_enemy, &Enemy::OnStrengthSet, engine::bind<&EnemyMuscleManager::SetBody>(this)); }

void EnemyMuscleManager::SetBody() {
  if (!_enemy.get()) return;
  SetMuscle();
  SetScale();
}

void EnemyMuscleManager::SetMuscle() {
  if (!_mesh.get()) return;
  const float s = _enemy->Strength();
  const float shown = s < 0 ? 0 : (s < _maxMuscle->Value() ? s : _maxMuscle->Value());
  // Like the player's: two settings within one glide must not leave the first glide writing the
  // shape that the second one flattened.
  glideShapes(*this, _tween, _mesh, shown);
}

void EnemyMuscleManager::SetScale() {
  glideScale(*this, _scaleTween, _scaled, scaleFraction(_enemy->Strength(), _maxMuscle->Value()), _minScale->Value(), _maxScale->Value());
}

}  // namespace game
