/*
 * Runs the whole game cycle in a small world: boot, level build, next level, restart and failed
 * saves. The fixture writes two scenes, a boot scene with the game master and a level scene with a
 * probe in place of the real builder. The two sides share no pointers and talk through channel and
 * variable assets. The master raises SetLevel once the level scene has loaded, and the probe
 * records the level and answers with LevelGenerated. Tests raise the request channels, run frames,
 * and compare the order of traced events, the built levels and the stored save.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/asset.h"
#include "engine/data/content.h"
#include "engine/data/registry.h"
#include "engine/scene/world.h"
#include "flow_fixture.h"
#include "game/core/channels.h"
#include "game/core/variables.h"
#include "support/temp_content.h"
#include "support/test_world.h"

using namespace game;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Stands in for the level scene's builder: notes the level it is asked to build and, unless told
// to stall, answers with the level-generated raise.
std::vector<int>* g_built = nullptr;

// Listens to the channel while it is active. The channel is an asset and stays when the level
// scene is unloaded, so the removal in deactivated keeps a reload from calling a probe that is
// gone.
class LevelProbe : public engine::Component {
 public:
  TriggerChannelSO* _setLevel = nullptr;
  TriggerChannelSO* _levelGenerated = nullptr;
  Quellan::IntSO* _level = nullptr;
  bool _stall = false;

  void activated() override { _setLevel->AddListener(engine::bind<&LevelProbe::Build>(this)); }
  void deactivated() override { _setLevel->RemoveListener(engine::bind<&LevelProbe::Build>(this)); }
  void Build() {
    // The level is noted before the answer, so a stalled build still counts as a request to build.
    if (g_built) g_built->push_back(_level->Value());
    // The answer is raised from inside the SetLevel notification, so the master must cope with
    // LevelGenerated arriving before its own raise has returned.
    if (!_stall) _levelGenerated->Invoke();
  }
};

// The field names given here are the keys that writeLevel uses in the scene file, so the two must
// change together.
void registerProbe() {
  auto& r = engine::TypeRegistry::global();
  r.component<LevelProbe>("LevelProbe")
      .field("_setLevel", &LevelProbe::_setLevel)
      .field("_levelGenerated", &LevelProbe::_levelGenerated)
      .field("_level", &LevelProbe::_level)
      .field("_stall", &LevelProbe::_stall);
}

class GameCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    flowtest::registerGameTypes();
    registerProbe();
    // The probe is created by the scene loader and cannot be handed the fixture, so it reaches the
    // list through this global.
    g_built = &built;
    files.write("assets/Level.json", R"({"type": "IntSO"})");
    files.write("assets/Coin.json", R"({"type": "IntSO"})");
    // The defaults apply when no save is stored, so a first launch starts at level 1 with 0 coins.
    files.write("assets/Save.json", R"({"type": "SaveChannelSO", "DefaultValues": {"Level": 1, "Coin": 0},
                                        "_level": {"asset": "Level"}, "_coin": {"asset": "Coin"}})");
    for (const char* c : {"SetLevel", "LevelGenerated", "RestartLevel", "NextLevel"})
      files.write(std::string("assets/") + c + ".json", R"({"type": "TriggerChannelSO"})");
    // The position in this list is the build index: boot is 0 and level is 1, the numbers seen in
    // the scene events.
    files.write("scenes/build.json", R"({"scenes": ["boot", "level"]})");
    files.write("scenes/boot.json", R"({"objects": [
      {"name": "Master", "components": [{"type": "GameMaster", "_currentLevel": {"asset": "Level"}, "_save": {"asset": "Save"},
        "_setLevel": {"asset": "SetLevel"}, "_levelGenerated": {"asset": "LevelGenerated"},
        "_restartLevel": {"asset": "RestartLevel"}, "_nextLevel": {"asset": "NextLevel"},
        "_loadingScreen": {"object": "Canvas/Loading"}}]},
      {"name": "Canvas", "children": [{"name": "Loading"}]}]})");
    writeLevel(false);
  }
  // The list dies with the fixture, so the global pointer must not be left pointing at it.
  void TearDown() override { g_built = nullptr; }

  // Writes the level scene over any earlier one. It takes effect for scenes loaded afterwards, so
  // a test that wants a stalling probe calls this before boot.
  void writeLevel(bool stall) {
    files.write("scenes/level.json", std::string(R"({"objects": [{"name": "Track", "components": [{"type": "LevelProbe",
      "_setLevel": {"asset": "SetLevel"}, "_levelGenerated": {"asset": "LevelGenerated"}, "_level": {"asset": "Level"},
      "_stall": )") + (stall ? "true" : "false") +
                                         "}]}]}");
  }

  // Loads the boot scene at once, without running a frame. Tests that change the boot file must do
  // so before this call, and the level scene follows in the frames after it.
  void boot() {
    world.world.scenes().setSource(engine::content::SceneList::load());
    world.world.scenes().loadNow(0);
  }
  TriggerChannelSO& channel(const char* name) { return engine::Assets::global().get<TriggerChannelSO>(name); }
  Quellan::IntSO& var(const char* name) { return engine::Assets::global().get<Quellan::IntSO>(name); }
  // Needs a loaded boot scene that has the canvas, since both lookups are dereferenced unchecked.
  engine::SceneObject& loading() { return *world.world.scenes().sceneByIndex(0)->find("Canvas/Loading"); }
  // Counts the loaded copies of the level scene, so a reload that loads twice or skips the unload
  // shows up as a number other than 1.
  int levelScenes() {
    int n = 0;
    for (auto& s : world.world.scenes().loaded()) n += s->buildIndex() == 1;
    return n;
  }
  // Frames until the scene loader has nothing left to do.
  void settle() {
    // The first frame runs even if the loader is idle, because the master's boot step is what
    // starts the load. The limit of 10 keeps a loader that stays busy from hanging the test.
    for (int i = 0; i < 10 && (i == 0 || world.world.scenes().busy()); ++i) world.frame();
  }

  // Members are destroyed in reverse order, so the world goes before the log capture, the
  // preferences and the content files that it may still use.
  engine::testing::TempContent files;
  flowtest::TempPrefs prefs;
  flowtest::LogCapture log;
  engine::testing::TestWorld world;
  std::vector<int> built;
};

TEST_F(GameCycle, BootLoadsTheSaveThenTheLevelSceneBesideTheBootSceneAndBuildsIt) {
  // Starting at 30 makes the later check for 60 prove that the boot scene set the rate.
  world.world.clock().setTargetFrameRate(30);
  boot();
  flowtest::Events events;
  EXPECT_EQ(world.world.clock().targetFrameRate(), 60);
  EXPECT_TRUE(loading().activeSelf()) << "the configured state holds until the level is built";
  settle();
  // The saved values must be in the variables before the level is built, and SetLevel must wait
  // for the loaded scene, since the probe subscribes when its scene is activated.
  EXPECT_THAT(events.take(),
              ElementsAre("var Level 1", "var Coin 0", "scene load 1", "scene loaded 1", "raise SetLevel", "raise LevelGenerated"));
  EXPECT_THAT(built, ElementsAre(1)) << "the level scene builds the default level of a first launch";
  EXPECT_FALSE(loading().activeSelf());
  EXPECT_NE(world.world.scenes().sceneByIndex(0), nullptr) << "the boot scene stays";
  EXPECT_EQ(levelScenes(), 1);
  EXPECT_EQ(world.world.scenes().activeSceneIndex(), 0);
  EXPECT_THAT(log.lines, IsEmpty());
}

// A boot scene whose master lacks what it needs once crashed the game on its first step; it is
// reported, naming what is missing, and the master stays idle, leaving the saved progress as it is.
TEST_F(GameCycle, AMasterMissingItsSaveAndChannelsIsReportedAndStaysIdle) {
  // Progress is stored in advance, so that a master writing default values over it would be
  // noticed at the end.
  engine::prefs().setString("SaveData", R"({"Level":7,"Coin":12})");
  files.write("scenes/boot.json", R"({"objects": [
    {"name": "Master", "components": [{"type": "GameMaster", "_currentLevel": {"asset": "Level"}}]}]})");
  boot();
  settle();
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_THAT(log.lines[0], HasSubstr("\"Master\": GameMaster is missing _save, _setLevel"));
  EXPECT_THAT(built, IsEmpty());
  EXPECT_EQ(levelScenes(), 0);
  EXPECT_EQ(engine::prefs().getString("SaveData", ""), R"({"Level":7,"Coin":12})");
}

TEST_F(GameCycle, BootStartsFromTheSavedProgress) {
  engine::prefs().setString("SaveData", R"({"Level":7,"Coin":12})");
  boot();
  settle();
  // The stored level 7 wins over the default of 1 from the save asset.
  EXPECT_THAT(built, ElementsAre(7));
  EXPECT_EQ(var("Coin").Value(), 12);
}

TEST_F(GameCycle, NextLevelSavesTheNewLevelBeforeTheOldSceneGoes) {
  boot();
  settle();
  var("Coin").Value(4);  // earned in the run
  flowtest::Events events;
  channel("NextLevel").Invoke();
  // No frame has run since the request, so the new level, the save, the flush and the start of the
  // unload all happen within the raise itself.
  EXPECT_THAT(events.take(),
              ElementsAre("raise NextLevel", "var Level 2", R"(prefs set SaveData {"Level":2,"Coin":4})", "prefs flush", "scene unload 1"));
  EXPECT_EQ(prefs.textOnDisk("SaveData"), R"({"Level":2,"Coin":4})") << "a launch after a kill during the reload starts at level 2";
  EXPECT_TRUE(loading().activeSelf());
  EXPECT_EQ(levelScenes(), 1) << "the unload completes in a later frame";

  settle();
  // The earlier take emptied the capture, so this list holds just what the later frames added.
  EXPECT_THAT(events.take(), ElementsAre("scene unloaded 1", "scene load 1", "scene loaded 1", "raise SetLevel", "raise LevelGenerated"));
  EXPECT_THAT(built, ElementsAre(1, 2));
  EXPECT_FALSE(loading().activeSelf());
  EXPECT_EQ(levelScenes(), 1);
}

TEST_F(GameCycle, RestartReloadsTheSameLevelAndSavesNothing) {
  boot();
  settle();
  var("Coin").Value(3);
  flowtest::Events events;
  channel("RestartLevel").Invoke();
  EXPECT_TRUE(loading().activeSelf());
  settle();
  EXPECT_THAT(events.take(), ElementsAre("raise RestartLevel", "scene unload 1", "scene unloaded 1", "scene load 1", "scene loaded 1",
                                         "raise SetLevel", "raise LevelGenerated"));
  EXPECT_THAT(built, ElementsAre(1, 1));
  EXPECT_EQ(var("Coin").Value(), 3) << "coins of the abandoned run stay for the next save";
  EXPECT_EQ(prefs.textOnDisk("SaveData"), "<none>");
}

TEST_F(GameCycle, RequestsDuringAReloadAreDropped) {
  // Each case: the requests, and where the second one comes: "same frame" right after the first,
  // "unloaded" after the unload completed but before the load has.
  struct Case {
    const char* first;
    const char* second;
    bool afterUnload;
    int level;  // after everything settled
  };
  // The first request decides the outcome: next level ends at 2 and restart at 1, whatever the
  // second one asks for.
  const Case cases[] = {
      {"NextLevel", "NextLevel", false, 2},       {"NextLevel", "RestartLevel", false, 2}, {"RestartLevel", "NextLevel", false, 1},
      {"RestartLevel", "RestartLevel", false, 1}, {"NextLevel", "NextLevel", true, 2},     {"RestartLevel", "NextLevel", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second + (c.afterUnload ? " after the unload" : " at once"));
    engine::testing::TestWorld fresh;
    // Variables and channels live in the global table, so without this the level value of the
    // previous case would carry over.
    engine::Assets::global().reset();
    // A case that went to level 2 has saved it. Left in place, that save would make the next case
    // build level 2 first and fail the check for 1.
    engine::prefs().eraseAll();
    built.clear();
    fresh.world.scenes().setSource(engine::content::SceneList::load());
    fresh.world.scenes().loadNow(0);
    fresh.frames(3);
    ASSERT_THAT(built, ElementsAre(1));

    flowtest::Events events;
    channel(c.first).Invoke();
    // One frame completes the unload but not the load, which puts the second request into the gap
    // where no level scene exists.
    if (c.afterUnload) fresh.frame();
    channel(c.second).Invoke();
    fresh.frames(4);
    EXPECT_EQ(var("Level").Value(), c.level);
    EXPECT_THAT(built, ElementsAre(1, c.level));
    std::vector<std::string> words = events.take();
    EXPECT_EQ(std::count(words.begin(), words.end(), "scene unload 1"), 1);
    EXPECT_EQ(std::count(words.begin(), words.end(), "scene load 1"), 1);
    // Matching the start of the word counts saves whatever their content. One is expected when the
    // first request was for the next level, none after a restart.
    EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const std::string& w) { return w.rfind("prefs set", 0) == 0; }),
              c.level == 2 ? 1 : 0)
        << "a dropped next-level request saves nothing";
    int levelScenesNow = 0;
    for (auto& s : fresh.world.scenes().loaded()) levelScenesNow += s->buildIndex() == 1;
    EXPECT_EQ(levelScenesNow, 1);

    // Once the new level has been told to build, requests count again.
    channel("NextLevel").Invoke();
    fresh.frames(4);
    // From level 2 this gives 3 and from level 1 it gives 2, so the guard was lifted after the
    // reload.
    EXPECT_EQ(var("Level").Value(), c.level + 1);
  }
}

TEST_F(GameCycle, RequestsBeforeTheFirstLevelIsBuiltAreDropped) {
  boot();
  // Dropped requests are not queued: if one were kept for later, the level would end above 1 or be
  // built twice.
  channel("NextLevel").Invoke();  // before the boot step has even run
  channel("RestartLevel").Invoke();
  world.frame();  // boot step: the load starts
  channel("NextLevel").Invoke();
  settle();
  EXPECT_THAT(built, ElementsAre(1));
  EXPECT_EQ(var("Level").Value(), 1);
  EXPECT_EQ(levelScenes(), 1);
  EXPECT_EQ(prefs.textOnDisk("SaveData"), "<none>");
}

TEST_F(GameCycle, ALevelThatNeverReportsBuiltKeepsTheLoadingScreenButAcceptsARestart) {
  // The stalling probe notes the level but does not raise LevelGenerated, so the loading screen
  // has nothing to hide it.
  writeLevel(true);
  boot();
  settle();
  EXPECT_THAT(built, ElementsAre(1));
  EXPECT_TRUE(loading().activeSelf());
  channel("RestartLevel").Invoke();
  settle();
  EXPECT_THAT(built, ElementsAre(1, 1)) << "the guard ends when the level is told to build, not when it answers";
}

TEST_F(GameCycle, LevelGeneratedOutsideAReloadOnlyHidesTheLoadingScreen) {
  boot();
  settle();
  // The screen is shown by hand, because after a normal boot it is already hidden and the raise
  // would have nothing visible to do.
  loading().setActive(true);
  flowtest::Events events;
  channel("LevelGenerated").Invoke();
  settle();
  EXPECT_FALSE(loading().activeSelf());
  // A lone raise in the trace shows that no variable was written, nothing was saved and no scene
  // was reloaded.
  EXPECT_THAT(events.take(), ElementsAre("raise LevelGenerated"));
}

TEST_F(GameCycle, ASaveTheStoreCannotWriteStillReloadsTheNextLevel) {
  boot();
  settle();
  // Returning false from the hook makes the flush fail. The level variable has already moved to 2
  // in memory, so giving up the reload here would leave level 1 on screen, and the next request
  // would go to 3.
  engine::prefs().setFlushHook([](engine::Preferences::FlushStep) { return false; });
  channel("NextLevel").Invoke();
  settle();
  EXPECT_THAT(built, ElementsAre(1, 2)) << "the next tap must not skip a level";
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_THAT(log.lines[0], HasSubstr("error: cannot save preferences"));
  EXPECT_FALSE(loading().activeSelf());
}

}  // namespace
