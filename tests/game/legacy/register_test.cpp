#include <gtest/gtest.h>

#include "engine/data/registry.h"
#include "game/legacy/forced_framerate.h"
#include "game/legacy/player_controller.h"
#include "game/player/player_controller.h"
#include "game/player/register.h"
#include "legacy_fixture.h"

using namespace engine;

namespace {

TEST(LegacyRegistration, EveryOperationWiredByNameIsThereBesideTheMainLoopsTypes) {
  TypeRegistry r;
  content::registerEngineTypes(r);
  registerPhysicsTypes(r);
  registerAnimTypes(r);
  registerUiTypes(r);
  registerRenderTypes(r);
  game::registerPlayerTypes(r);
  game::legacy::registerLegacyTypes(r);
  game::legacy::registerLegacyTypes(r);  // again: nothing changes, nothing throws

  const std::pair<const char*, const char*> ops[] = {
      {"GameManager", "ResetScene"},         {"GameManager", "FullReset"},
      {"DisableGO", "SetGoToDisabled"},      {"BossManager", "GoToBoss"},
      {"BossManager", "StartBossFight"},     {"BossManager", "HitBoss"},
      {"BossManager", "BossFinished"},       {"MoneyManager", "WinCoins"},
      {"MoneyManager", "WinCoinDuringLevel"}, {"ObjectPooler", "CreateInitialPool"},
      {"AvoidFreezeFirstFx", "DisableFX"},   {"LevelManager", "Win"},
      {"LevelManager", "Lose"},              {"GlovesStacking", "GetGloveSizeDown"},
      {"Bot", "BoxedByPlayer"},
  };
  for (const auto& [type, op] : ops) {
    const TypeInfo* info = r.find(type);
    ASSERT_NE(info, nullptr) << type;
    EXPECT_NE(info->op(op), nullptr) << type << "." << op;
  }
  // Both loops' controllers in one registry, each under its own name.
  EXPECT_EQ(r.find<game::PlayerController>()->name, "PlayerController");
  EXPECT_EQ(r.find<game::legacy::PlayerController>()->name, "LegacyPlayerController");
}

class Wiring : public legacy_test::LegacyFixture {};

TEST_F(Wiring, SetGoToDisabledHidesItsOwnObjectWhenCalledByName) {
  SceneObject& o = spawn(R"({"name": "Hint", "components": [{"type": "DisableGO"}]})");
  auto* c = o.getComponent<game::legacy::DisableGO>();
  TypeRegistry::global().find("DisableGO")->op("SetGoToDisabled")->call(CallTarget{&o, c, nullptr}, nullptr);
  EXPECT_FALSE(o.activeSelf());
}

}  // namespace
