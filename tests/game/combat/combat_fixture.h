#pragma once
// Shared set-up of the combat tests: the game fixture without gravity, the trace as short words,
// and a listener to bind delegates to.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/trace.h"
#include "engine/render/render.h"
#include "engine/vcam/vcam.h"
#include "game/combat/enemy.h"
#include "game/combat/enemy_holder.h"
#include "game/core/channels.h"
#include "support/game_fixture.h"

namespace combat_test {

using engine::testing::AssetScope;
using engine::testing::LogCapture;

// The trace as short words: "var Coins 1", "raise EnemyHit Grunt", "sound hit".
class Events : engine::testing::TraceCapture {
 public:
  std::vector<std::string> take(const std::string& onlyName = "") {
    std::vector<std::string> out;
    for (const std::string& line : TraceCapture::take()) {
      const auto j = nlohmann::json::parse(line);
      const std::string kind = j["kind"];
      if (!j.contains("name")) continue;
      const std::string name = j["name"];
      if (!onlyName.empty() && name != onlyName) continue;
      std::string word = kind + " " + name;
      if (kind == "var") word += " " + j["value"].dump();
      if (j.contains("enemy")) word += " " + j["enemy"].get<std::string>();
      out.push_back(word);
    }
    return out;
  }
};

// Records what it hears, to be bound as delegates.
struct Heard {
  std::vector<game::Enemy*> enemies;
  std::vector<float> changes;
  int raises = 0;
  void Enemy(game::Enemy* e) { enemies.push_back(e); }
  void Change(float c) { changes.push_back(c); }
  void Raise() { ++raises; }
};

class CombatFixture : public engine::testing::GameFixture {
 protected:
  CombatFixture() { engine::PhysicsWorld::of(t.world).setGravity(engine::Vec3(0)); }
};

}  // namespace combat_test
