#include "game/combat/enemy_muscle.h"

#include "engine/data/config_check.h"
#include "game/character/body_shape.h"
#include "game/combat/enemy.h"

namespace game {

using body::glideScale;
using body::glideShapes;
using body::scaleFraction;

void EnemyMuscleManager::created() {
  engine::checkConfigured(*this, "EnemyMuscleManager",
                  {{"_mesh", _mesh.isSet()},
                   {"_scaled", _scaled.isSet()},
                   {"_maxMuscle", _maxMuscle != nullptr},
                   {"_minScale", _minScale != nullptr},
                   {"_maxScale", _maxScale != nullptr},
                   {"_enemy", _enemy.isSet()}});
}

void EnemyMuscleManager::activated() {
  if (Enemy* enemy = _enemy.get()) enemy->OnStrengthSet.subscribe(engine::bind<&EnemyMuscleManager::SetBody>(this));
}

void EnemyMuscleManager::deactivated() {
  if (Enemy* enemy = _enemy.get()) enemy->OnStrengthSet.unsubscribe(engine::bind<&EnemyMuscleManager::SetBody>(this));
}

void EnemyMuscleManager::SetBody() {
  if (!_enemy.get()) return;
  SetMuscle();
  SetScale();
}

void EnemyMuscleManager::SetMuscle() {
  if (!_maxMuscle || !_mesh.get()) return;
  const float s = _enemy->Strength();
  const float shown = s < 0 ? 0 : (s < _maxMuscle->Value() ? s : _maxMuscle->Value());
  // Like the player's: two settings within one glide must not leave the first glide writing the
  // shape that the second one flattened.
  glideShapes(*this, _tween, _mesh, shown);
}

void EnemyMuscleManager::SetScale() {
  if (!_maxMuscle || !_minScale || !_maxScale) return;
  glideScale(*this, _scaleTween, _scaled, scaleFraction(_enemy->Strength(), _maxMuscle->Value()), _minScale->Value(),
             _maxScale->Value());
}

}  // namespace game
