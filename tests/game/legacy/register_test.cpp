/*
 * Checks that registering the runner's types twice in one registry does no harm, and that an
 * operation looked up by name acts on a spawned object.
 */
#include <gtest/gtest.h>

#include "engine/data/registry.h"
#include "game/legacy/forced_framerate.h"
#include "game/player/register.h"
#include "legacy_fixture.h"

using namespace engine;

namespace {

TEST(LegacyRegistration, RegisteringAgainKeepsTheOperations) {
  // A registry of its own keeps the double registration away from the global one used by the test
  // below.
  TypeRegistry r;
  content::registerEngineTypes(r);
  registerPhysicsTypes(r);
  registerAnimTypes(r);
  registerUiTypes(r);
  registerRenderTypes(r);
  game::registerPlayerTypes(r);
  game::legacy::registerLegacyTypes(r);
  game::legacy::registerLegacyTypes(r);  // again: nothing changes, nothing throws

  // Registered twice, the wiring by name still finds its operations.
  const TypeInfo* info = r.find("BossManager");
  ASSERT_NE(info, nullptr);
  EXPECT_NE(info->op("HitBoss"), nullptr);
}

class Wiring : public legacy_test::LegacyFixture {};

TEST_F(Wiring, SetGoToDisabledHidesItsOwnObjectWhenCalledByName) {
  SceneObject& o = spawn(R"({"name": "Hint", "components": [{"type": "DisableGO"}]})");
  auto* c = o.getComponent<game::legacy::DisableGO>();
  // The call goes through the registry by type and operation name, as wired data does, so a
  // missing or wrongly bound operation fails here.
  TypeRegistry::global().find("DisableGO")->op("SetGoToDisabled")->call(CallTarget{&o, c, nullptr}, nullptr);
  EXPECT_FALSE(o.activeSelf());
}

}  // namespace
