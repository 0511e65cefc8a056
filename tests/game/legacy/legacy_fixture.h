#pragma once
// Shared set-up of the glove runner's tests: every type its fixtures name, a content folder and a
// preferences file of the test's own, captured log lines, a world stepped by hand, and touches fed
// to the world's touch screen.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/anim/anim.h"
#include "engine/data/asset.h"
#include "engine/data/content.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "engine/input/touch_screen.h"
#include "engine/physics/physics.h"
#include "engine/platform/haptics.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "engine/vcam/vcam.h"
#include "game/legacy/register.h"
#include "game/ui/settings_panel.h"
#include "support/captures.h"
#include "support/temp_content.h"
#include "support/test_world.h"

namespace legacy_test {

inline void registerTypes() {
  auto& r = engine::TypeRegistry::global();
  engine::content::registerEngineTypes(r);
  engine::registerPhysicsTypes(r);
  engine::registerAnimTypes(r);
  engine::registerVcamTypes(r);
  engine::registerUiTypes(r);
  engine::registerRenderTypes(r);
  game::legacy::registerLegacyTypes(r);
  // The scene's settings screen is the one both loops share.
  game::registerSettingsPanelTypes(r);
}

using engine::testing::LogCapture;
using engine::testing::TempPrefs;

// A controller with the given bool parameters, and for each trigger a state of its name that the
// trigger leads to from anywhere, so the current state tells which trigger came last.
inline engine::AnimatorController& makeController(const std::string& name, std::initializer_list<const char*> bools,
                                                  std::initializer_list<const char*> triggers) {
  auto& c = engine::Assets::global().make<engine::AnimatorController>(name);
  c.addState(engine::AnimatorState{"Idle"});
  for (const char* b : bools) c.addParameter(b, engine::ParameterType::Bool);
  for (const char* tr : triggers) {
    c.addParameter(tr, engine::ParameterType::Trigger);
    c.addState(engine::AnimatorState{tr});
    engine::AnimatorTransition to;
    to.from = std::string(engine::AnimatorTransition::kAnyState);
    to.to = tr;
    to.conditions = {engine::TransitionCondition::trigger(tr)};
    to.canTransitionToSelf = true;
    c.addTransition(to);
  }
  return c;
}

class LegacyFixture : public ::testing::Test {
 protected:
  LegacyFixture() {
    registerTypes();
    engine::random::seed(20240601u);
    engine::haptics::takeRecorded();
  }
  ~LegacyFixture() override { engine::haptics::takeRecorded(); }

  engine::SceneObject& spawn(const std::string& json) {
    return engine::Template("fixture", engine::Json::parse(json)).instantiate(nullptr);
  }
  engine::TouchScreen& touch() { return engine::TouchScreen::of(t.world); }
  // A press and its lift, queued together: the press shows in the next frame, the lift in the
  // one after.
  void tap(float x = 270, float y = 480) {
    const engine::FingerId id = nextFinger_++;
    touch().fingerDown(id, x, y);
    touch().fingerUp(id, x, y);
  }
  std::vector<engine::HapticPulse> pulses() { return engine::haptics::takeRecorded(); }

  // Declared in this order so the world goes first, then the preferences, then the content and
  // the assets that the world's components point at.
  engine::testing::TempContent files;
  TempPrefs prefsFile;
  LogCapture log;
  engine::testing::TestWorld t;

 private:
  engine::FingerId nextFinger_ = 1;
};

}  // namespace legacy_test

namespace legacy_test {

// The pooled templates every game fixture names: a spark, the two notices and the flying coin.
inline void writePoolTemplates(engine::testing::TempContent& files) {
  files.write("templates/spark.json", R"({"name": "Spark", "tag": "SwordHitPurple"})");
  files.write("templates/plus1.json", R"({"name": "Plus1", "tag": "+1", "components": [{"type": "UiRect"}]})");
  files.write("templates/plus1coin.json", R"({"name": "Plus1Coin", "tag": "+1Coin", "components": [{"type": "UiRect"}]})");
  files.write("templates/coin.json", R"({"name": "Coin", "tag": "Coin", "components": [{"type": "UiRect"}, {"type": "OnMoneyWon"}]})");
}

// The controllers the game fixture's animators name.
inline void makeGameControllers() {
  makeController("CharaAnims", {"Running", "Boxing", "Victory", "Walk", "IdleBoxing"}, {"Left", "Right"});
  makeController("BossAnims", {}, {"Hit"});
  makeController("IconAnims", {}, {"Pop"});
}

// A small but whole round of the glove runner: screens, managers, the pool, the runner with its
// gloves, and the boss at the far end of the track.
inline const char* kGame = R"({"name": "Game", "children": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "FxRoot", "components": [{"type": "UiRect", "position": [0, 200]}]},
    {"name": "Notices"},
    {"name": "Level", "components": [{"type": "Text"}]},
    {"name": "Win", "active": false, "children": [{"name": "Level", "components": [{"type": "Text"}]}]},
    {"name": "Lose", "active": false, "children": [{"name": "Level", "components": [{"type": "Text"}]}]},
    {"name": "WinContinue", "active": false},
    {"name": "LoseContinue", "active": false},
    {"name": "Tuto"},
    {"name": "Money", "active": false, "children": [
      {"name": "Total", "components": [{"type": "Text"}]},
      {"name": "Won", "components": [{"type": "Text"}]},
      {"name": "Icon", "components": [{"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "position": [-60, -60]},
                                      {"type": "Animator", "controller": {"asset": "IconAnims"}}]},
      {"name": "CoinStart", "components": [{"type": "UiRect", "position": [0, -100]}]}]}]},
  {"name": "Effects"},
  {"name": "Managers", "components": [
    {"type": "ObjectPooler", "itemsToPool": [
      {"poolRoot": {"object": "Game/Effects"}, "initialAmountInPool": 1, "objectToPool": {"template": "spark"}},
      {"poolRoot": {"object": "Game/Canvas/Notices"}, "initialAmountInPool": 2, "objectToPool": {"template": "plus1"}},
      {"poolRoot": {"object": "Game/Canvas/Notices"}, "initialAmountInPool": 2, "objectToPool": {"template": "plus1coin"}},
      {"poolRoot": {"object": "Game/Canvas/Notices"}, "initialAmountInPool": 2, "objectToPool": {"template": "coin"}}]},
    {"type": "LevelManager", "currentLevelTMP": {"component": "Game/Canvas/Level:Text"},
     "currentLevelWinTMP": {"component": "Game/Canvas/Win/Level:Text"},
     "currentLevelLoseTMP": {"component": "Game/Canvas/Lose/Level:Text"},
     "winRoot": {"object": "Game/Canvas/Win"}, "loseRoot": {"object": "Game/Canvas/Lose"},
     "moneyRoot": {"object": "Game/Canvas/Money"}, "winContinueButton": {"object": "Game/Canvas/WinContinue"},
     "loseContinueButton": {"object": "Game/Canvas/LoseContinue"}, "tutoRoot": {"object": "Game/Canvas/Tuto"}},
    {"type": "MoneyManager", "coinIconAnimator": {"component": "Game/Canvas/Money/Icon:Animator"},
     "finalPosCoin": {"object": "Game/Canvas/Money/Icon"}, "initialPosCoin": {"object": "Game/Canvas/Money/CoinStart"},
     "moneyTMP": {"component": "Game/Canvas/Money/Total:Text"}, "moneyWonTMP": {"component": "Game/Canvas/Money/Won:Text"}},
    {"type": "BossManager", "playerTransform": {"object": "Game/Runner"}, "newPosChara": {"object": "Game/Spot"},
     "bossVisual": {"object": "Game/Boss/Visual"}, "playerAnimator": {"component": "Game/Runner:Animator"},
     "bossAnimator": {"component": "Game/Boss:Animator"}, "boss": {"component": "Game/Boss:Bot"},
     "confettisFX": {"component": "Game/Confetti:ParticleEmitter"}}]},
  {"name": "Runner", "position": [0, 1, 0], "components": [
    {"type": "CharacterMover"},
    {"type": "Animator", "controller": {"asset": "CharaAnims"}},
    {"type": "LegacyPlayerController", "playerForwardSpeed": 10, "playerSideSpeed": 8, "playerGravity": 0,
     "clampValueSides": 3, "charaAnimator": {"component": "Game/Runner:Animator"}},
    {"type": "GlovesStacking", "miniGlovesSize": 1, "maxGlovesSize": 3, "sizeUpPerCollectible": 0.3,
     "rightGlove": {"object": "Game/Runner/RightGlove"}, "leftGlove": {"object": "Game/Runner/LeftGlove"},
     "fxUIRoot": {"object": "Game/Canvas/FxRoot"}},
    {"type": "BoxingController", "hitRange": 2, "heightRay": 0, "sidesRayDistance": 0.4}],
   "children": [{"name": "RightGlove", "scale": [1.5, 1.5, 1.5]}, {"name": "LeftGlove", "scale": [1.5, 1.5, 1.5]}]},
  {"name": "Spot", "position": [1, 5, 20]},
  {"name": "Confetti", "position": [1, 0, 22], "components": [{"type": "ParticleEmitter", "playOnAwake": false, "burstCount": 10}]},
  {"name": "Boss", "tag": "Bot", "layer": 7, "position": [0, 1, 60], "components": [
    {"type": "Animator", "controller": {"asset": "BossAnims"}},
    {"type": "Bot", "botAnimator": {"component": "Game/Boss:Animator"}}],
   "children": [{"name": "Visual", "scale": [2, 2, 2]},
                {"name": "Body", "components": [{"type": "RigidBody"}, {"type": "BoxCollider"}]}]}]})";

class GameFixture : public LegacyFixture {
 protected:
  GameFixture() {
    writePoolTemplates(files);
    makeGameControllers();
  }
  // Builds the game and runs its first frame, as a loaded scene would.
  engine::SceneObject& startGame(double dt = 1.0 / 60.0) {
    engine::SceneObject& game = spawn(kGame);
    t.frame(dt);
    return game;
  }
};

}  // namespace legacy_test
