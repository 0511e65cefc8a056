#pragma once
// Shared set-up of the player tests: every type a player fixture names is registered, shared
// assets are made in code under their names, and fixtures are small templates built from JSON.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/data/content.h"
#include "engine/data/event.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/vcam/vcam.h"
#include "game/audio/register.h"
#include "game/core/channels.h"
#include "game/core/register.h"
#include "game/core/variables.h"
#include "game/player/register.h"
#include "support/captures.h"
#include "support/test_world.h"

namespace player_test {

inline void registerTypes() {
  auto& r = engine::TypeRegistry::global();
  engine::content::registerEngineTypes(r);
  engine::registerPhysicsTypes(r);
  engine::registerAnimTypes(r);
  engine::registerVcamTypes(r);
  engine::registerAudioTypes(r);
  game::registerCoreTypes(r);
  game::registerAudioGameTypes(r);
  game::registerPlayerTypes(r);
}

using engine::testing::AssetScope;
using engine::testing::LogCapture;
using engine::testing::RaiseCounter;

class PlayerFixture : public ::testing::Test {
 protected:
  PlayerFixture() { registerTypes(); }

  template <class T>
  T& asset(const std::string& name) {
    return engine::Assets::global().make<T>(name);
  }
  Quellan::FloatSO& floatVar(const std::string& name, float value) {
    auto& v = asset<Quellan::FloatSO>(name);
    v.Value(value);
    return v;
  }
  engine::SceneObject& spawn(const std::string& json) {
    return engine::Template("fixture", engine::Json::parse(json)).instantiate(nullptr);
  }
  // Listens to a channel for the rest of the test.
  RaiseCounter& count(game::TriggerChannelSO& channel) {
    counters_.push_back(std::make_unique<RaiseCounter>());
    channel.AddListener(engine::bind<&RaiseCounter::Hear>(counters_.back().get()));
    return *counters_.back();
  }

  AssetScope assetScope_;  // before the world: destroyed after it
  engine::testing::TestWorld t;

 private:
  std::vector<std::unique_ptr<RaiseCounter>> counters_;
};

}  // namespace player_test
