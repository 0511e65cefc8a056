#pragma once
// What every game test fixture starts from: the program's own type list registered, so a fixture
// can name whatever content names; shared variables and channels made in code under the names
// content uses; small templates built from JSON, so configured fields are read the way scenes
// read them; log lines captured, and the assets dropped once the world is gone.
#include <string>

#include <gtest/gtest.h>

#include "app/register_types.h"
#include "engine/data/asset.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "game/core/variables.h"
#include "support/captures.h"
#include "support/test_world.h"

namespace engine::testing {

// The list the program runs with: a list of the tests' own would drift from it.
inline void registerGameTypes() { app::registerAllTypes(TypeRegistry::global()); }

class GameFixture : public ::testing::Test {
 protected:
  GameFixture() { registerGameTypes(); }

  // The asset of that name, made on first use.
  template <class T>
  T& asset(const std::string& name) {
    auto& a = Assets::global();
    return a.isLoaded(name) ? a.get<T>(name) : a.make<T>(name);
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
  SceneObject& spawn(const std::string& json) { return Template("fixture", Json::parse(json)).instantiate(nullptr); }

  LogCapture log;          // configuration errors are checked, never printed
  AssetScope assetScope_;  // before the world: destroyed after it
  TestWorld t;
};

}  // namespace engine::testing
