#pragma once
// Shared set-up of the game UI tests: every type a UI fixture names is registered, shared assets
// are made in code under their names, fixtures are small templates built from JSON, and text
// writes are read back from the trace as the program would write them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/anim.h"
#include "engine/data/content.h"
#include "engine/data/event.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "engine/platform/log.h"
#include "engine/platform/trace.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "engine/vcam/vcam.h"
#include "game/combat/register_enemy.h"
#include "game/core/channels.h"
#include "game/core/register.h"
#include "game/core/variables.h"
#include "game/ui/register.h"
#include "support/captures.h"
#include "support/test_world.h"

namespace ui_test {

inline void registerTypes() {
  auto& r = engine::TypeRegistry::global();
  engine::content::registerEngineTypes(r);
  engine::registerPhysicsTypes(r);
  engine::registerAnimTypes(r);
  engine::registerVcamTypes(r);
  engine::registerUiTypes(r);
  game::registerCoreTypes(r);
  game::registerEnemyTypes(r);
  game::registerUiGameTypes(r);
}

using engine::testing::AssetScope;
using engine::testing::LogCapture;
using engine::testing::RaiseCounter;
using engine::testing::TraceCapture;

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() { registerTypes(); }

  template <class T>
  T& asset(const std::string& name) {
    return engine::Assets::global().make<T>(name);
  }
  Quellan::FloatSO& floatVar(const std::string& name, float value) {
    auto& v = asset<Quellan::FloatSO>(name);
    v.Value(value);
    return v;
  }
  Quellan::IntSO& intVar(const std::string& name, int value) {
    auto& v = asset<Quellan::IntSO>(name);
    v.Value(value);
    return v;
  }
  engine::SceneObject& spawn(const std::string& json) {
    return engine::Template("fixture", engine::Json::parse(json)).instantiate(nullptr);
  }

  struct TextWrite {
    int64_t frame;
    std::string text;
  };
  // The texts written to the object at `path` since the last call, from the trace, with the
  // frame of each write.
  std::vector<TextWrite> textWritesAt(const std::string& path) {
    for (std::string& line : trace_.take()) lines_.push_back(std::move(line));
    std::vector<TextWrite> writes;
    std::vector<std::string> rest;
    for (std::string& line : lines_) {
      const auto j = nlohmann::json::parse(line);
      if (j.value("kind", "") == "text" && j.value("path", "") == path)
        writes.push_back({j.value("frame", int64_t{-1}), j["text"].get<std::string>()});
      else rest.push_back(std::move(line));
    }
    lines_.swap(rest);
    return writes;
  }
  std::vector<std::string> textsAt(const std::string& path) {
    std::vector<std::string> texts;
    for (TextWrite& w : textWritesAt(path)) texts.push_back(std::move(w.text));
    return texts;
  }

  // Runs frames of 1/60 s until `seconds` of real time have passed since the fixture began
  // (or since the last reset).
  void until(double seconds) {
    while (t.world.clock().realTimeExact() < origin_ + seconds - 1e-9) t.frame();
  }
  void resetOrigin() { origin_ = t.world.clock().realTimeExact(); }

  AssetScope assetScope_;  // before the world: destroyed after it
  TraceCapture trace_;
  LogCapture log;
  engine::testing::TestWorld t;

 private:
  std::vector<std::string> lines_;
  double origin_ = 0;
};

}  // namespace ui_test
