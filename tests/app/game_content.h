/*
 * Builds the game's data as JSON text: writeGame puts a complete set of scenes, assets and
 * templates into a scratch directory, while the other helpers only return strings that a test
 * writes itself. The files find each other by name, an asset or template reference being the
 * file's name without its extension, so a renamed file needs every reference to it renamed too.
 * Tests call writeGame first and then write their own files, replacing any of its files they want
 * different. The names passed in are pasted into the JSON unescaped, so they must not contain
 * quotes or backslashes.
 */
#pragma once
// Small but whole main-loop content for the program's scenario tests: a boot scene with the game
// master, a level scene with the level creator, a player that runs and steers, a full-screen start
// button, win and fail screens with Next and Retry, and enemies with a label volume in front of a
// fight volume. Each test adds the level data it needs: set pieces, premade tracks, an end piece.
#include <string>

#include "support/program.h"

namespace apptest {

// The numbers a test may vary; everything else in the content is fixed inside writeGame.
struct GameSetup {
  // The budget at a level is baseBudget + level * budgetStep: the defaults give 10 + 5 = 15 at
  // level 1, while a base of -5 gives exactly 0 there, which the level check reports.
  int baseBudget = 10;  // the enemies' strength budget at level 0
  int budgetStep = 5;   // and its growth per level
  float length = 60;    // of every random level
};

// The level scene refers to an asset "Levels" and a template "end" that are not written here, so
// the caller has to add both.
inline void writeGame(const engine::testing::Scratch& s, const GameSetup& g = {}) {
  s.write("content/scenes/build.json", R"({"scenes": ["boot", "level"]})");
  // SetLevel and LevelGenerated are the link to the level scene: the LevelCreator there names the
  // same two channels. "Loading" is an empty object that gives _loadingScreen something to point
  // at.
  s.write("content/scenes/boot.json", R"({"objects": [
  {"name": "Master", "components": [{"type": "GameMaster", "_currentLevel": {"asset": "CurrentLevel"}, "_save": {"asset": "Save"},
    "_setLevel": {"asset": "SetLevel"}, "_levelGenerated": {"asset": "LevelGenerated"},
    "_restartLevel": {"asset": "RestartLevel"}, "_nextLevel": {"asset": "NextLevel"}, "_loadingScreen": {"object": "Loading"}}]},
  {"name": "Loading"}]})");
  // "Fresh Attempt" sets the strength back to 10 and Fail's Silent to false on creation, so a
  // retry does not inherit the last run's values. The start button fills the canvas through its 0
  // to 1 anchors, raises RunStart and then hides itself. Win and Lose begin inactive and are
  // switched on by listeners on separate root objects.
  s.write("content/scenes/level.json", R"({"objects": [
  {"name": "Track", "components": [{"type": "LevelCreator",
    "_currentLevel": {"asset": "CurrentLevel"}, "_levelsData": {"asset": "Levels"}, "_endPieceTemplate": {"template": "end"},
    "_generateLevel": {"asset": "SetLevel"}, "_levelGenerated": {"asset": "LevelGenerated"},
    "_enemyHolder": {"asset": "Enemies"}, "_minEnemyCount": {"asset": "MinEnemyCount"}, "_baseMaxLevel": {"asset": "BaseMaxLevel"},
    "_maxLevelStep": {"asset": "MaxLevelStep"}, "_beatablePercent": {"asset": "BeatablePercent"},
    "_minLength": {"asset": "MinLength"}, "_maxLength": {"asset": "MaxLength"}, "_lengthStep": {"asset": "LengthStep"},
    "_currentLength": {"asset": "LevelLength"}}]},
  {"name": "Fresh Attempt", "components": [{"type": "EventTriggerer", "_triggerType": "OnCreate",
    "_trigger": [{"target": {"asset": "PlayerStrength"}, "call": "Value", "arg": 10},
                 {"target": {"asset": "Fail"}, "call": "Silent", "arg": false}]}]},
  {"name": "Target"},
  {"name": "Player", "layer": 3, "position": [0, 1.1, 0], "components": [
    {"type": "CharacterMover"},
    {"type": "PlayerController", "_inputs": {"asset": "Inputs"}, "_speed": {"asset": "Speed"}, "_lerp": {"asset": "Lerp"},
     "_target": {"object": "Target"}, "_start": {"asset": "RunStart"}, "_fail": {"asset": "Fail"},
     "_phaseTwo": {"asset": "SecondPhase"}, "_endPunch": {"asset": "FinishingPunch"}},
    {"type": "FailDetector", "_fail": {"asset": "Fail"}, "_started": {"asset": "RunStart"}, "_strength": {"asset": "PlayerStrength"},
     "_controller": {"component": "Player:CharacterMover"}}]},
  {"name": "Canvas", "components": [{"type": "Canvas", "referenceHeight": 960}], "children": [
    {"name": "Tap To Start", "components": [
      {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
      {"type": "Button", "onClick": [{"target": {"asset": "RunStart"}, "call": "Invoke"},
                                     {"target": {"object": "Canvas/Tap To Start"}, "call": "SetActive", "arg": false}]}]},
    {"name": "Win", "active": false, "children": [
      {"name": "Next", "components": [{"type": "UiRect", "position": [0, -200], "size": [300, 100]},
        {"type": "Button", "onClick": [{"target": {"asset": "NextLevel"}, "call": "Invoke"}]}]}]},
    {"name": "Lose", "active": false, "children": [
      {"name": "Retry", "components": [{"type": "UiRect", "position": [0, -200], "size": [300, 100]},
        {"type": "Button", "onClick": [{"target": {"asset": "RestartLevel"}, "call": "Invoke"}]}]}]}]},
  {"name": "Show Win", "components": [{"type": "ChannelListener", "_listened": {"asset": "FinishingPunch"},
    "OnTrigger": [{"target": {"object": "Canvas/Win"}, "call": "SetActive", "arg": true}]}]},
  {"name": "Show Lose", "components": [{"type": "ChannelListener", "_listened": {"asset": "Fail"},
    "OnTrigger": [{"target": {"object": "Canvas/Lose"}, "call": "SetActive", "arg": true}]}]}]})");

  // Each of these names is referred to by the scenes, the enemy template or the end piece, so a
  // channel added there needs its name here as well.
  for (const char* channel :
       {"SetLevel", "LevelGenerated", "RestartLevel", "NextLevel", "RunStart", "Fail", "SecondPhase", "FinishingPunch"})
    s.write(std::string("content/assets/") + channel + ".json", R"({"type": "TriggerChannelSO"})");
  for (const char* channel : {"PlayerPunch", "EnemyHit"})
    s.write(std::string("content/assets/") + channel + ".json", R"({"type": "EnemyChannelSO"})");
  // `value` goes in as raw JSON, which lets one helper write numbers and arrays alike: "8" becomes
  // `"_value": 8` and "[3]" a list.
  auto var = [&](const std::string& name, const std::string& type, const std::string& value) {
    s.write("content/assets/" + name + ".json", R"({"type": ")" + type + R"(", "_value": )" + value + "}");
  };
  // The same 10 that "Fresh Attempt" sets; tests count on it as the starting strength.
  var("PlayerStrength", "FloatSO", "10");
  var("Coins", "IntSO", "0");
  var("CurrentLevel", "IntSO", "1");
  var("Speed", "FloatSO", "8");
  var("Lerp", "FloatSO", "2");
  // Must match the "layer" of the Player object, or none of the trigger volumes observing this
  // mask would react to the player.
  var("PlayerLayer", "LayerMaskSO", "[3]");
  var("MinEnemyCount", "IntSO", "2");
  var("BaseMaxLevel", "IntSO", std::to_string(g.baseBudget));
  var("MaxLevelStep", "IntSO", std::to_string(g.budgetStep));
  // With two enemies on a track this asks for 2 * 0.5 = 1 beatable one.
  var("BeatablePercent", "FloatSO", "0.5");
  // Equal bounds and a step of 0 pin the length, so neither the seed nor the level changes it.
  var("MinLength", "FloatSO", std::to_string(g.length));
  var("MaxLength", "FloatSO", std::to_string(g.length));
  var("LengthStep", "FloatSO", "0");
  var("LevelLength", "FloatSO", "0");
  var("MissingPoints", "FloatSO", "0");
  var("Throw", "Vector3SO", "[0, 4, 6]");
  s.write("content/assets/Save.json", R"({"type": "SaveChannelSO", "DefaultValues": {"Level": 1, "Coin": 0},
    "_level": {"asset": "CurrentLevel"}, "_coin": {"asset": "Coins"}})");
  s.write("content/assets/Inputs.json", R"({"type": "InputReaderSO"})");
  s.write("content/assets/Enemies.json", R"({"type": "EnemyHolderSO"})");

  // Enemies: the label shows when the player crosses the volume 6 ahead; the fight is just before.
  auto enemy = [&](const std::string& name, const std::string& kind) {
    // The volumes are narrow enough to pass between two enemies: at x = -2 and 2 the fight volumes
    // cover -3 to -1 and 1 to 3. For an enemy at z = 12 the label volume is at 6 and the fight at
    // 11.2. "Fight" has no OnEnter of its own because the Enemy component refers to it through
    // _trigger.
    s.write("content/templates/" + name + ".json", R"({"name": "Enemy", "components": [
  {"type": "RigidBody", "mass": 2, "isKinematic": true},
  {"type": "Enemy", "EnemyPresetType": ")" + kind + R"(", "_enemyHolder": {"asset": "Enemies"},
   "_trigger": {"component": "Enemy/Fight:EventTriggerCollider"},
   "_playerStrength": {"asset": "PlayerStrength"}, "_missingPoints": {"asset": "MissingPoints"}, "_coin": {"asset": "Coins"},
   "_anim": {"component": "Enemy/Model:CharacterAnimationControls"}, "_ragdoll": {"component": "Enemy/Model:RagdollEnabler"},
   "_rb": {"component": "Enemy:RigidBody"}, "_throw": {"asset": "Throw"},
   "_playerPunch": {"asset": "PlayerPunch"}, "_enemyHit": {"asset": "EnemyHit"}, "_playerFail": {"asset": "Fail"}}],
 "children": [
  {"name": "Label Volume", "position": [0, 1, -6], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 0.4]},
    {"type": "EventTriggerCollider", "_observedLayers": {"asset": "PlayerLayer"},
     "OnEnter": [{"target": {"component": "Enemy:Enemy"}, "call": "SetStrength"}]}]},
  {"name": "Fight", "position": [0, 1, -0.8], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 0.4]},
    {"type": "EventTriggerCollider", "_observedLayers": {"asset": "PlayerLayer"}}]},
  {"name": "Model", "components": [{"type": "CharacterAnimationControls"}, {"type": "RagdollEnabler"}]}]})");
  };
  // Only "enemy" can be planned as beatable: the level check counts GiveStrength and Random
  // enemies, so a track with two guards fails it while a guard beside an enemy passes.
  enemy("enemy", "Random");
  enemy("guard", "RemoveStrength");
}

// A 20-long stretch of track with whatever stands on it.
inline std::string piece(const std::string& name, const std::string& extra = "") {
  // The floor is centred at z = 10, so it runs from 0 to 20 with its top at y = 0, and from -4 to
  // 4 across. `extra` is one or more JSON objects separated by commas, without a leading comma.
  return R"({"name": ")" + name + R"(", "children": [
  {"name": "Floor", "position": [0, -0.5, 10], "components": [{"type": "BoxCollider", "size": [8, 1, 20]}]})" +
         (extra.empty() ? "" : ", " + extra) + "]}";
}

// A gate of `change` strength across x0..x1 of a piece named `owner`.
inline std::string gate(const std::string& owner, const std::string& name, float change, float x0, float x1) {
  // The collider is placed by its centre and width: -1.5 to 4 gives x = 1.25 and a width of 5.5.
  // x0 must be the smaller, or the width turns negative.
  const std::string x = std::to_string((x0 + x1) / 2), w = std::to_string(x1 - x0);
  // The references are paths from the piece's root, so `owner` has to equal the name given to
  // piece(). DoAction comes before the gate switches itself off, so the strength changes once per
  // gate.
  return R"({"name": ")" + name + R"(", "position": [)" + x + R"(, 1, 10], "components": [
    {"type": "BoxCollider", "isTrigger": true, "size": [)" +
         w + R"(, 2, 0.4]},
    {"type": "MusclePickup", "_muscleChange": )" +
         std::to_string(change) + R"(, "_muscleAmount": {"asset": "PlayerStrength"}},
    {"type": "EventTriggerCollider", "_observedLayers": {"asset": "PlayerLayer"},
     "OnEnter": [{"target": {"component": ")" +
         owner + "/" + name + R"(:MusclePickup"}, "call": "DoAction"},
                 {"target": {"object": ")" +
         owner + "/" + name + R"("}, "call": "SetActive", "arg": false}]}]})";
}

// The end piece: the centring volume, the finishing punch, and the row's slot as its fifth child
// unless `children` says fewer.
inline std::string endPiece(int children = 5) {
  // The player runs towards growing z, so SecondPhase at 2 is raised before FinishingPunch at 12.
  std::string kids = R"({"name": "Floor", "position": [0, -0.5, 10], "components": [{"type": "BoxCollider", "size": [8, 1, 20]}]},
  {"name": "Centre", "position": [0, 1, 2], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [8, 2, 0.4]},
    {"type": "EventTriggerCollider", "_observedLayers": {"asset": "PlayerLayer"}, "OnEnter": [{"target": {"asset": "SecondPhase"}, "call": "Invoke"}]}]},
  {"name": "Punch", "position": [0, 1, 12], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [8, 2, 0.4]},
    {"type": "EventTriggerCollider", "_observedLayers": {"asset": "PlayerLayer"}, "OnEnter": [{"target": {"asset": "FinishingPunch"}, "call": "Invoke"}]}]})";
  // Counting starts at 3 because three children are already there: 5 adds "Slot 3" and "Slot 4", 4
  // adds only "Slot 3", and anything below 3 still leaves three.
  for (int i = 3; i < children; ++i) kids += R"(, {"name": "Slot )" + std::to_string(i) + R"("})";
  return R"({"name": "End", "children": [)" + kids + "]}";
}

// `length` is the room the piece takes along the track, 20 for one made by piece(). A maxLevel of
// -1 sets no upper limit, while 1 and 2 allow the piece at levels 1 and 2 only.
inline std::string setPiece(const std::string& templ, float length, int minLevel, int maxLevel) {
  return R"({"type": "SetPieceSO", "Template": {"template": ")" + templ + R"("}, "ZScale": )" + std::to_string(length) +
         R"(, "MinLevel": )" + std::to_string(minLevel) + R"(, "MaxLevel": )" + std::to_string(maxLevel) + "}";
}

}  // namespace apptest
