#pragma once
// A tiny level-building world: the creator as a template in the test scene, level data with a few
// set pieces, an end piece whose fifth child carries the multiplier row, and the shared variables
// and channels, all as small JSON files in a temporary content folder.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../flow/flow_fixture.h"
#include "engine/data/asset.h"
#include "engine/data/template.h"
#include "engine/render/render.h"
#include "engine/scene/scene_object.h"
#include "game/combat/enemy.h"
#include "game/combat/enemy_holder.h"
#include "game/core/channels.h"
#include "game/core/variables.h"
#include "game/level/levels_data.h"
#include "support/temp_content.h"
#include "support/test_world.h"

namespace leveltest {

class LevelWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    flowtest::registerGameTypes();
    auto intVar = [&](const char* name, int v) {
      files.write(std::string("assets/") + name + ".json", R"({"type": "IntSO", "_value": )" + std::to_string(v) + "}");
    };
    auto floatVar = [&](const char* name, float v) {
      files.write(std::string("assets/") + name + ".json", R"({"type": "FloatSO", "_value": )" + std::to_string(v) + "}");
    };
    intVar("Level", 1);
    intVar("MinEnemyCount", 0);
    intVar("BaseMaxLevel", 10);
    intVar("MaxLevelStep", 5);
    floatVar("BeatablePercent", 0.5f);
    floatVar("MinLength", 100);
    floatVar("MaxLength", 300);
    floatVar("LengthStep", 25);
    floatVar("CurrentLength", -1);
    files.write("assets/SetLevel.json", R"({"type": "TriggerChannelSO"})");
    files.write("assets/LevelGenerated.json", R"({"type": "TriggerChannelSO"})");
    files.write("assets/Enemies.json", R"({"type": "EnemyHolderSO"})");
    // What wiredEnemy() wires an enemy to.
    floatVar("WiredStrength", 0);
    floatVar("WiredMissing", 0);
    intVar("WiredCoin", 0);
    files.write("assets/WiredThrow.json", R"({"type": "Vector3SO"})");
    files.write("assets/WiredPunch.json", R"({"type": "EnemyChannelSO"})");
    files.write("assets/WiredHit.json", R"({"type": "EnemyChannelSO"})");
    files.write("assets/WiredFail.json", R"({"type": "TriggerChannelSO"})");
    files.write("assets/LevelData.json", R"({"type": "LevelsDataSO", "SetPieces": [{"asset": "PieceA"}, {"asset": "PieceB"}]})");
    piece("PieceA", "a", 30, 1, -1);
    piece("PieceB", "b", 50, 1, -1);

    // Statics at several depths, one of them below an object that moves.
    files.write("templates/a.json", R"({"name": "A", "children": [
      {"name": "Rock", "static": true, "components": [{"type": "MeshRenderer", "mesh": "box"}],
       "children": [{"name": "Pebble", "static": true}]},
      {"name": "Mover", "children": [{"name": "Post", "static": true, "components": [{"type": "MeshRenderer", "mesh": "box"}]}]}]})");
    files.write("templates/b.json", R"({"name": "B", "static": true})");
    files.write("templates/end.json", R"({"name": "End", "children": [{"name": "E0"}, {"name": "E1"},
      {"name": "Arch", "static": true, "components": [{"type": "MeshRenderer", "mesh": "box"}]}, {"name": "E3"}, {"name": "Row"}]})");
  }

  // The components of an enemy at `path` wired as content wires it (an enemy missing any of it
  // never runs), with `fields` added to its Enemy component.
  std::string wiredEnemy(const std::string& path, const std::string& fields) {
    return R"({"type": "RigidBody", "isKinematic": true}, {"type": "EventTriggerCollider"}, {"type": "CharacterAnimationControls"},
      {"type": "RagdollEnabler"}, {"type": "Enemy", )" +
           fields + R"(, "_enemyHolder": {"asset": "Enemies"},
      "_trigger": {"component": ")" +
           path + R"(:EventTriggerCollider"}, "_anim": {"component": ")" + path +
           R"(:CharacterAnimationControls"}, "_ragdoll": {"component": ")" + path + R"(:RagdollEnabler"},
      "_rb": {"component": ")" +
           path + R"(:RigidBody"}, "_playerStrength": {"asset": "WiredStrength"},
      "_missingPoints": {"asset": "WiredMissing"}, "_coin": {"asset": "WiredCoin"}, "_throw": {"asset": "WiredThrow"},
      "_playerPunch": {"asset": "WiredPunch"}, "_enemyHit": {"asset": "WiredHit"}, "_playerFail": {"asset": "WiredFail"}})";
  }

  void piece(const std::string& asset, const std::string& templ, float zScale, int minLevel, int maxLevel) {
    files.write("assets/" + asset + ".json", R"({"type": "SetPieceSO", "Template": {"template": ")" + templ + R"("}, "ZScale": )" +
                                                 std::to_string(zScale) + R"(, "MinLevel": )" + std::to_string(minLevel) +
                                                 R"(, "MaxLevel": )" + std::to_string(maxLevel) + "}");
  }

  // The creator component as configured in content.
  static std::string creatorComponent(float startOffset = 0) {
    return R"({"type": "LevelCreator",
      "_currentLevel": {"asset": "Level"}, "_levelsData": {"asset": "LevelData"}, "_endPieceTemplate": {"template": "end"},
      "_startOffset": )" +
           std::to_string(startOffset) + R"(,
      "_generateLevel": {"asset": "SetLevel"}, "_levelGenerated": {"asset": "LevelGenerated"},
      "_enemyHolder": {"asset": "Enemies"}, "_minEnemyCount": {"asset": "MinEnemyCount"}, "_baseMaxLevel": {"asset": "BaseMaxLevel"},
      "_maxLevelStep": {"asset": "MaxLevelStep"}, "_beatablePercent": {"asset": "BeatablePercent"},
      "_minLength": {"asset": "MinLength"}, "_maxLength": {"asset": "MaxLength"}, "_lengthStep": {"asset": "LengthStep"},
      "_currentLength": {"asset": "CurrentLength"}})";
  }

  // The creator, with the scenery it carries itself: a static box that only the premade form
  // batches.
  engine::SceneObject& spawnCreator(float startOffset = 0) {
    const std::string name = "creator" + std::to_string(creators_++);
    files.write("templates/" + name + ".json", R"({"name": "Creator", "components": [)" + creatorComponent(startOffset) + R"(],
      "children": [{"name": "Scenery", "static": true, "components": [{"type": "MeshRenderer", "mesh": "box"}]}]})");
    return engine::Template::get(name).instantiate(nullptr);
  }

  // Builds one level in a fresh creator; the previous creator goes first, as with a scene reload.
  engine::SceneObject& build(int level, float startOffset = 0) {
    if (engine::SceneObject* old = creator_.get()) engine::destroyNow(*old);
    var("Level").Value(level);
    engine::SceneObject& c = spawnCreator(startOffset);
    creator_ = &c;
    channel("SetLevel").Invoke();
    return c;
  }

  // The creator's children after its own scenery: the laid pieces, then the end piece.
  std::vector<engine::SceneObject*> track(engine::SceneObject& creator) {
    std::vector<engine::SceneObject*> out;
    for (engine::Transform* t : creator.transform().children())
      if (t->object().name() != "Scenery") out.push_back(&t->object());
    return out;
  }

  template <class T = Quellan::IntSO>
  T& var(const char* name) {
    return engine::Assets::global().get<T>(name);
  }
  Quellan::FloatSO& fvar(const char* name) { return var<Quellan::FloatSO>(name); }
  game::TriggerChannelSO& channel(const char* name) { return engine::Assets::global().get<game::TriggerChannelSO>(name); }
  game::LevelsDataSO& data() { return engine::Assets::global().get<game::LevelsDataSO>("LevelData"); }
  game::SetPieceSO& setPiece(const char* name) { return engine::Assets::global().get<game::SetPieceSO>(name); }

  engine::testing::TempContent files;
  flowtest::LogCapture log;
  engine::testing::TestWorld world;

 private:
  engine::Ref<engine::SceneObject> creator_;
  int creators_ = 0;
};

}  // namespace leveltest
