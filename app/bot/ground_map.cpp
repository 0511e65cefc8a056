/*
 * Fills the map's cells by casting rays straight down through a cell's centre, on the first
 * question about that cell. Each answer is kept until reset(), misses included, so a later change
 * of reference height judges old samples anew but does not probe them again.
 */
#include "app/bot/ground_map.h"

#include "engine/physics/contact.h"
#include "engine/scene/scene_object.h"
#include "game/combat/enemy.h"
#include "game/player/player_controller.h"

namespace app::bot {

using engine::Vec3;

const GroundMap::Sample& GroundMap::spilled(engine::World& world, int64_t ix, int64_t iz) {
  // Masking keeps a negative iz out of ix's half: iz = -1 fills only the low 32 bits.
  const int64_t key = (ix << 32) ^ (iz & 0xffffffff);
  auto it = spill_.find(key);
  if (it == spill_.end()) it = spill_.emplace(key, probe(world, centre(ix, kCellX), centre(iz, kCellZ))).first;
  return it->second;
}

const GroundMap::Sample& GroundMap::learnCell(engine::World& world, int64_t ix, int64_t iz, uint64_t col, uint64_t row) {
  // Growing may move the rows, so a reference handed out earlier is good only until the next cell
  // is learned.
  if (row >= rows_.size()) rows_.resize(row + 1);
  Row& r = rows_[row];
  r.known |= uint64_t{1} << col;
  return r.cells[col] = probe(world, centre(ix, kCellX), centre(iz, kCellZ));
}

GroundMap::Sample GroundMap::probe(engine::World& world, float x, float z) {
  if (!physics_) physics_ = &engine::PhysicsWorld::of(world);
  Vec3 origin(x, refY_ + 4.0f, z);
  // Characters are not floor: the ray goes on below them.
  for (int i = 0; i < 6; ++i) {
    engine::RaycastHit hit;
    if (!physics_->raycast(origin, Vec3(0, -1, 0), 10.0f, ~0u, hit)) return {};
    if (!hit.collider) return {};
    if (onACharacter(hit.collider->object())) {
      // Restarting just under the hit keeps the ray from meeting the same surface again; six
      // characters in a row count as no floor.
      origin.y = hit.point.y - 0.01f;
      continue;
    }
    return {true, hit.point.y, hit.normal.y};
  }
  return {};
}

bool GroundMap::onACharacter(const engine::SceneObject& o) {
  for (const engine::Transform* t = &o.transform(); t; t = t->parent())
    for (const auto& c : t->object().components())
      if (dynamic_cast<const game::PlayerController*>(c.get()) || dynamic_cast<const game::Enemy*>(c.get())) return true;
  return false;
}

}  // namespace app::bot
