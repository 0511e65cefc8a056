#pragma once
// Shared set-up of the combat tests: every type a combat fixture names is registered, the shared
// variables and channels are made in code under the names content uses, and fixtures are small
// templates built from JSON, so the configured fields are read the way scenes read them.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/data/content.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/trace.h"
#include "engine/render/render.h"
#include "engine/vcam/vcam.h"
#include "game/audio/register.h"
#include "game/combat/enemy.h"
#include "game/combat/enemy_holder.h"
#include "game/combat/register.h"
#include "game/core/channels.h"
#include "game/core/register.h"
#include "game/core/variables.h"
#include "game/player/register.h"
#include "support/captures.h"
#include "support/test_world.h"

namespace combat_test {

inline void registerTypes() {
  auto& r = engine::TypeRegistry::global();
  engine::content::registerEngineTypes(r);
  engine::registerPhysicsTypes(r);
  engine::registerAnimTypes(r);
  engine::registerVcamTypes(r);
  engine::registerAudioTypes(r);
  engine::registerRenderTypes(r);
  game::registerCoreTypes(r);
  game::registerAudioGameTypes(r);
  game::registerPlayerTypes(r);
  game::registerCombatTypes(r);
}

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

class CombatFixture : public ::testing::Test {
 protected:
  CombatFixture() {
    registerTypes();
    engine::PhysicsWorld::of(t.world).setGravity(engine::Vec3(0));
  }

  template <class T>
  T& asset(const std::string& name) {
    auto& a = engine::Assets::global();
    return a.isLoaded(name) ? a.get<T>(name) : a.make<T>(name);
  }
  Quellan::FloatSO& floatVar(const std::string& name, float value) {
    auto& v = asset<Quellan::FloatSO>(name);
    v.Value(value);
    return v;
  }
  engine::SceneObject& spawn(const std::string& json) {
    return engine::Template("fixture", engine::Json::parse(json)).instantiate(nullptr);
  }

  LogCapture log;               // configuration errors are checked, never printed
  AssetScope assetScope_;       // before the world: destroyed after it
  engine::testing::TestWorld t;
};

}  // namespace combat_test
