#include "game/combat/ht_collider.h"

#include "engine/physics/collider.h"
#include "engine/physics/contact.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/scene_object.h"
#include "game/combat/enemy.h"
#include "game/core/extensions.h"

namespace game {

namespace {
constexpr float kKnockImpulse = 10;
}

void HtCollider::contactBegin(const engine::Contact& contact) {
  // Start from the collider that was touched: it may sit below the body the contact names.
  engine::SceneObject* touched = contact.otherCollider ? &contact.otherCollider->object() : contact.other;
  if (!touched) return;
  Enemy* found = Quellan::Extensions::GetFirstParentsComponent<Enemy>(&touched->transform());
  if (!found) return;
  const engine::HandleId id = found->handle();
  if (!_hitEnemies.insert({id.index, id.generation}).second) return;

  // The raise knocks the enemy out; whatever it sets off may take the enemy with it.
  const engine::Ref<Enemy> enemy(found);
  _enemyHit->Invoke(found);
  Enemy* still = enemy.get();
  if (!still) return;
  engine::RigidBody* body = still->object().getComponent<engine::RigidBody>();
  if (!body) return;
  const engine::Vec3 push = kKnockImpulse * transform().up();
  if (!contact.points.empty()) body->addForceAtPosition(push, contact.points.front().point, engine::ForceMode::Impulse);
  else body->addForce(push, engine::ForceMode::Impulse);
}

}  // namespace game
