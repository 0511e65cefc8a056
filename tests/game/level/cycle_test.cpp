/*
 * Runs two levels in a row through a boot scene and a level scene, both written as files by the
 * fixture. The GameMaster in the boot scene loads the level scene and raises SetLevel, the creator
 * there lays the track and publishes its length, and LevelGenerated ends the loading screen. The
 * boot scene stays loaded throughout, while the level scene is replaced for each level.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/content.h"
#include "engine/scene/world.h"
#include "level_fixture.h"

using namespace game;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The whole road of a level: boot, set level, the track built in the level scene, level
// generated, then the next level on a fresh level scene.
class LevelCycle : public leveltest::LevelWorld {
 protected:
  void SetUp() override {
    LevelWorld::SetUp();
    files.write("assets/Coin.json", R"({"type": "IntSO"})");
    // With no save on disk, these defaults decide that the first run starts at level 1 with 0
    // coins.
    files.write("assets/Save.json", R"({"type": "SaveChannelSO", "DefaultValues": {"Level": 1, "Coin": 0},
                                        "_level": {"asset": "Level"}, "_coin": {"asset": "Coin"}})");
    files.write("assets/RestartLevel.json", R"({"type": "TriggerChannelSO"})");
    files.write("assets/NextLevel.json", R"({"type": "TriggerChannelSO"})");
    // The order sets the scene indexes used below: boot is 0 and level is 1.
    files.write("scenes/build.json", R"({"scenes": ["boot", "level"]})");
    files.write("scenes/boot.json", R"({"objects": [
      {"name": "Master", "components": [{"type": "GameMaster", "_currentLevel": {"asset": "Level"}, "_save": {"asset": "Save"},
        "_setLevel": {"asset": "SetLevel"}, "_levelGenerated": {"asset": "LevelGenerated"},
        "_restartLevel": {"asset": "RestartLevel"}, "_nextLevel": {"asset": "NextLevel"},
        "_loadingScreen": {"object": "Loading"}}]},
      {"name": "Loading"}]})");
    files.write("scenes/level.json", R"({"objects": [{"name": "Track", "components": [)" + creatorComponent() + "]}]}");
    // Level 1 is 100 long and level 2 125, both laid from one 25-long piece.
    setPiece("PieceA").ZScale = 25;
    // With a single piece to choose from, the random choice cannot change the track: 100 / 25
    // gives four pieces, 125 / 25 gives five, and the end follows.
    data().SetPieces = {&setPiece("PieceA")};
  }

  engine::Scene* levelScene() { return world.world.scenes().sceneByIndex(1); }
  std::vector<std::string> trackNames() {
    std::vector<std::string> out;
    for (engine::Transform* t : levelScene()->find("Track")->transform().children()) out.push_back(t->object().name());
    return out;
  }
};

TEST_F(LevelCycle, BootBuildsTheSavedLevelAndTheNextLevelBuildsTheOneAfter) {
  // Created before the boot scene, so the master finds no save from elsewhere.
  flowtest::TempPrefs prefs;
  world.world.scenes().setSource(engine::content::SceneList::load());
  world.world.scenes().loadNow(0);
  engine::SceneObject* loading = world.world.scenes().sceneByIndex(0)->find("Loading");
  flowtest::Events events;
  world.frames(3);
  ASSERT_NE(levelScene(), nullptr);
  EXPECT_THAT(trackNames(), ElementsAre("A", "A", "A", "A", "End"));
  EXPECT_EQ(fvar("CurrentLength").Value(), 100);
  EXPECT_FALSE(loading->activeSelf());
  std::vector<std::string> words = events.take();
  // The order matters as much as the content: SetLevel has to wait until the level scene is
  // loaded, or no creator would hear it, and the length has to be out before LevelGenerated.
  EXPECT_THAT(words, ElementsAre("var Level 1", "var Coin 0", "scene load 1", "scene loaded 1", "raise SetLevel", "var CurrentLength 100",
                                 "raise LevelGenerated"));

  channel("NextLevel").Invoke();
  // No frame has run since the channel was invoked, so the loading screen covers the old level
  // before it is unloaded.
  EXPECT_TRUE(loading->activeSelf());
  world.frames(4);
  EXPECT_THAT(trackNames(), ElementsAre("A", "A", "A", "A", "A", "End")) << "only the new level's track: the old one went with its scene";
  EXPECT_EQ(fvar("CurrentLength").Value(), 125);
  EXPECT_FALSE(loading->activeSelf());
  EXPECT_EQ(prefs.textOnDisk("SaveData"), R"({"Level":2,"Coin":0})");
  EXPECT_THAT(log.lines, IsEmpty());
}

}  // namespace
