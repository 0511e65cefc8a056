// Operations that scenes, clips and the code call by name are looked up when the call is made, not
// when the program is built: a renamed or dropped one only shows when a player reaches it. One
// table for both loops, against the program's own type list.
#include <string>
#include <typeindex>

#include <gtest/gtest.h>

#include "app/register_types.h"
#include "engine/data/registry.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "game/combat/enemy.h"
#include "game/legacy/player_controller.h"
#include "game/player/player_controller.h"

namespace {

using engine::TypeInfo;
using engine::TypeRegistry;

TEST(ProgramTypes, OperationsCalledByNameTakeTheirArgument) {
  TypeRegistry& r = TypeRegistry::global();
  app::registerAllTypes(r);
  struct Case {
    const char* type;
    const char* op;
    std::type_index param;
  };
  const std::type_index none = typeid(void);
  const Case cases[] = {
      // The strength runner's fights.
      {"Enemy", "SetStrength", typeid(engine::SceneObject*)},
      {"Enemy", "Fight", typeid(engine::SceneObject*)},
      {"Enemy", "StrengthChange", typeid(float)},
      {"RagdollEnabler", "Enable", none},
      {"RagdollEnabler", "DisableChildRbs", typeid(engine::Transform*)},
      {"RagdollEnabler", "EnableChildRbs", typeid(engine::Transform*)},
      {"Champ", "Throw", none},
      {"Champ", "Stop", none},
      {"SetEnemyThrow", "SetFirstThrow", none},
      {"SetEnemyThrow", "SetSecondThrow", none},
      {"SetEnemyThrow", "SetThirdThrow", none},
      {"EnemyHolderSO", "AddEnemy", typeid(game::Enemy*)},
      {"EnemyHolderSO", "RemoveEnemy", typeid(game::Enemy*)},
      // Its runner, from the animation clips and the scene's events.
      {"CharacterAnimationControls", "Punch", none},
      {"CharacterAnimationControls", "PunchRand", none},
      {"CharacterAnimationControls", "Disable", none},
      {"PlayerAnimController", "Punch", none},
      {"PlayerAnimController", "PunchRand", none},
      {"PlayerAnimController", "Disable", none},
      {"PlayerAnimController", "EnemyHit", none},
      {"StepManager", "TriggerSound", none},
      {"FailDetector", "Fail", none},
      {"MusclePickup", "DoAction", none},
      // Its HUD.
      {"Floater", "UpdateText", typeid(std::string)},
      {"CoinUpdater", "ShowChange", typeid(int)},
      {"EnemyStrengthIndicator", "Show", none},
      {"EnemyStrengthIndicator", "Defeat", none},
      {"UIItemDisplayer", "Show", none},
      {"UIItemHider", "Hide", none},
      {"TextValueUpdater", "SetText", none},
      {"StrengthTextUpdater", "UpdateText", typeid(float)},
      {"TotalPoints", "SetText", none},
      {"ProgressionUpdater", "StartUpdating", none},
      {"ProgressionUpdater", "StopUpdating", none},
      {"ProgressionDisplayer", "OnChange", typeid(float)},
      // The glove runner.
      {"GameManager", "ResetScene", none},
      {"GameManager", "FullReset", none},
      {"DisableGO", "SetGoToDisabled", none},
      {"BossManager", "GoToBoss", none},
      {"BossManager", "StartBossFight", none},
      {"BossManager", "HitBoss", none},
      {"BossManager", "BossFinished", none},
      {"MoneyManager", "WinCoins", none},
      {"MoneyManager", "WinCoinDuringLevel", none},
      {"ObjectPooler", "CreateInitialPool", none},
      {"AvoidFreezeFirstFx", "DisableFX", none},
      {"LevelManager", "Win", none},
      {"LevelManager", "Lose", none},
      {"GlovesStacking", "GetGloveSizeDown", none},
      {"Bot", "BoxedByPlayer", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.op);
    const TypeInfo* info = r.find(c.type);
    ASSERT_NE(info, nullptr);
    const engine::Operation* op = info->op(c.op);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->param, c.param);
  }
  // Both loops' controllers in one registry, each under its own name.
  EXPECT_EQ(r.find<game::PlayerController>()->name, "PlayerController");
  EXPECT_EQ(r.find<game::legacy::PlayerController>()->name, "LegacyPlayerController");
}

}  // namespace
