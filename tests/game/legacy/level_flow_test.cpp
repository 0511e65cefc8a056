/*
 * Runs the level loop around a round: start, win or loss, continue buttons, reload and full reset,
 * with the stored values checked in memory and on disk. LevelFlow loads the game as a scene from
 * the world's scene list, so a reload through GameManager replaces the managers too, and level(),
 * money() and flow() have to be asked again after it. The level number and the money carry over
 * through the preferences store. The last test covers the frame-rate overlay and needs no scene
 * load.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/trace.h"
#include "engine/scene/world.h"
#include "game/legacy/forced_framerate.h"
#include "game/legacy/game_manager.h"
#include "game/legacy/level_manager.h"
#include "game/legacy/money_manager.h"
#include "legacy_fixture.h"

using namespace engine;
using game::legacy::ForcedFramerate;
using game::legacy::GameManager;
using game::legacy::LevelManager;
using game::legacy::MoneyManager;

namespace {

constexpr double kDt = 1.0 / 16;  // exact in binary, so second boundaries fall between frames

// The game fixture as a scene of its own, with the fade and the reloading manager beside it.
class LevelFlow : public legacy_test::GameFixture {
 protected:
  LevelFlow() {
    legacy_test::makeController("FadeAnims", {}, {"FadeOut"});
    files.write("scenes/build.json", R"({"scenes": ["gloves"]})");
    files.write("scenes/gloves.json", std::string(R"({"objects": [)") + legacy_test::kGame + R"(,
      {"name": "Fade", "components": [{"type": "Animator", "controller": {"asset": "FadeAnims"}}]},
      {"name": "Flow", "components": [{"type": "GameManager", "blackScreenAnimator": {"component": "Fade:Animator"}}]}]})");
    // Read once both files are written; "gloves" is the only scene listed, so load() asks for
    // index 0.
    t.world.scenes().setSource(content::SceneList::load());
  }
  void load() {
    t.world.scenes().loadNow(0);
    t.frame(kDt);
  }
  LevelManager& level() { return *LevelManager::levelManagerInstance; }
  MoneyManager& money() { return *MoneyManager::moneyManagerInstance; }
  GameManager& flow() { return *GameManager::gameManagerInstance; }
  SceneObject& find(const char* path) { return *t.world.scenes().activeScene()->find(path); }
  std::string text(const char* path) { return find(path).getComponent<ui::Text>()->text(); }
  // Frames until the reload under way has put the new scene in, at most two seconds.
  void reload() {
    // The Ref turns false when the old manager is destroyed, which marks the swap however many
    // frames it takes. A failed ASSERT leaves only this helper, not the calling test.
    Ref<LevelManager> old = LevelManager::levelManagerInstance;
    for (int i = 0; i < 32 && old; ++i) t.frame(kDt);
    ASSERT_FALSE(old) << "the scene was replaced";
    t.frame(kDt);
  }
};

TEST_F(LevelFlow, AFirstStartPlaysLevel1AndAWinStoresLevelAndMoneyOnDiskBeforeTheNextLevel) {
  load();
  EXPECT_EQ(text("Game/Canvas/Level"), "LEVEL 1");
  EXPECT_EQ(text("Game/Canvas/Win/Level"), "LEVEL 1");
  EXPECT_EQ(text("Game/Canvas/Lose/Level"), "LEVEL 1");
  for (int i = 0; i < 3; ++i) money().WinCoinDuringLevel();

  level().Win();
  EXPECT_TRUE(level().levelFinished);
  EXPECT_TRUE(find("Game/Canvas/Win").activeSelf());
  EXPECT_TRUE(find("Game/Canvas/Money").activeSelf());
  EXPECT_FALSE(find("Game/Canvas/Lose").activeSelf());
  EXPECT_EQ(prefsFile.intOnDisk("CurrentLevel"), 2) << "on disk at once: a game killed now keeps its level";
  EXPECT_EQ(prefsFile.intOnDisk("Money"), 3);
  EXPECT_EQ(text("Game/Canvas/Level"), "LEVEL 1") << "the texts keep their number until the reload";

  // The second Win must change nothing, or Money would be 6 and CurrentLevel 3.
  level().Win();
  EXPECT_EQ(engine::prefs().getInt("Money", -1), 3) << "a level's coins are booked once";
  EXPECT_EQ(engine::prefs().getInt("CurrentLevel", -1), 2);

  flow().ResetScene();
  reload();
  EXPECT_EQ(text("Game/Canvas/Level"), "LEVEL 2");
  EXPECT_EQ(money().Money(), 3);
  EXPECT_EQ(money().currentMoneyWonInLevel, 0) << "a new level starts counting afresh";
  EXPECT_FALSE(level().levelFinished);
}

TEST_F(LevelFlow, ALossStoresNothingAndReplaysTheSameLevel) {
  engine::prefs().setInt("CurrentLevel", 4);
  engine::prefs().setInt("Money", 10);
  load();
  EXPECT_EQ(text("Game/Canvas/Level"), "LEVEL 4");
  // Five coins are collected and then lost: booking them would leave 15 instead of 10.
  for (int i = 0; i < 5; ++i) money().WinCoinDuringLevel();
  level().Lose();
  EXPECT_TRUE(level().levelFinished);
  EXPECT_TRUE(find("Game/Canvas/Lose").activeSelf());
  EXPECT_TRUE(find("Game/Canvas/Money").activeSelf());
  level().Win();
  EXPECT_FALSE(find("Game/Canvas/Win").activeSelf()) << "a lost level cannot be won after all";
  EXPECT_EQ(engine::prefs().getInt("Money", -1), 10);
  EXPECT_EQ(engine::prefs().getInt("CurrentLevel", -1), 4);

  flow().ResetScene();
  reload();
  EXPECT_EQ(text("Game/Canvas/Level"), "LEVEL 4");
  EXPECT_EQ(money().Money(), 10);
}

TEST_F(LevelFlow, BothContinueButtonsComeOneSecondAfterEitherOutcome) {
  for (bool win : {true, false}) {
    SCOPED_TRACE(win ? "win" : "loss");
    // Each pass loads afresh, so the loss does not meet a level that is already won.
    load();
    win ? level().Win() : level().Lose();
    // 15 frames are 0.9375 s; the 16th reaches the full second exactly.
    t.frames(15, kDt);
    EXPECT_FALSE(find("Game/Canvas/WinContinue").activeSelf());
    EXPECT_FALSE(find("Game/Canvas/LoseContinue").activeSelf());
    t.frame(kDt);
    EXPECT_TRUE(find("Game/Canvas/WinContinue").activeSelf());
    EXPECT_TRUE(find("Game/Canvas/LoseContinue").activeSelf());
  }
}

TEST_F(LevelFlow, TheTutorialHintGoesOneAndAHalfSecondsAfterTheFirstPress) {
  load();
  // 2.5 s without a press, longer than the hint's delay, show that the count starts with the press
  // and not with the scene.
  t.frames(40, kDt);
  EXPECT_TRUE(find("Game/Canvas/Tuto").activeSelf()) << "no press, no hiding";
  tap();
  t.frame(kDt);
  EXPECT_TRUE(level().touchedScreen);
  // The press is seen in the frame above; 23 more make 1.4375 s and the 24th makes 1.5 s.
  t.frames(23, kDt);
  EXPECT_TRUE(find("Game/Canvas/Tuto").activeSelf());
  t.frame(kDt);
  EXPECT_FALSE(find("Game/Canvas/Tuto").activeSelf());
}

TEST_F(LevelFlow, AReloadFadesWaitsThreeQuartersOfASecondThenTakesTheHeldBackSceneAtNinetyPercent) {
  load();
  Ref<LevelManager> old = LevelManager::levelManagerInstance;
  flow().ResetScene();
  EXPECT_TRUE(flow().alreadyLoadingScene);
  t.frame(kDt);
  EXPECT_EQ(find("Fade").getComponent<Animator>()->currentStateName(), "FadeOut");
  t.frames(10, kDt);  // 0.6875 s: the load has long been ready, and still waits
  EXPECT_TRUE(old);
  // Frames 12 and 13 since the request: 0.75 s falls on the 12th, and the old scene must be gone
  // by 0.8125 s.
  t.frames(2, kDt);
  EXPECT_FALSE(old) << "ready at a progress of exactly 0.9, and let in";
  t.frame(kDt);
  // flow() dereferences the instance, so the test stops here if the new scene has none.
  ASSERT_TRUE(GameManager::gameManagerInstance);
  EXPECT_FALSE(flow().alreadyLoadingScene);
  EXPECT_EQ(text("Game/Canvas/Level"), "LEVEL 1");
}

TEST_F(LevelFlow, RequestsDuringAReloadAreIgnored) {
  engine::prefs().setInt("Money", 7);
  load();
  // The first request sets alreadyLoadingScene; the two after it must neither erase the store nor
  // start another load.
  flow().ResetScene();
  flow().FullReset();
  flow().ResetScene();
  EXPECT_EQ(engine::prefs().getInt("Money", -1), 7) << "the full reset did not erase anything";
  trace::captureToMemory();
  // Throws away the lines traced so far, so the count covers only what follows.
  trace::takeCaptured();
  reload();
  int loads = 0;
  // The comparison is a bool, so each matching line adds 1; a second load would make it 2.
  for (const std::string& line : trace::takeCaptured()) loads += line.find(R"("op":"loaded")") != std::string::npos;
  trace::close();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(money().Money(), 7);
}

TEST_F(LevelFlow, AFullResetErasesTheWholeStoreOnDiskAndStartsAtLevel1) {
  engine::prefs().setInt("CurrentLevel", 5);
  engine::prefs().setInt("Money", 40);
  engine::prefs().setString("SaveData", R"({"Level":3,"Coin":9})");
  // The keys must be on disk before the reset, or their absence afterwards would prove nothing.
  engine::prefs().flush();
  load();
  flow().FullReset();
  for (const char* key : {"CurrentLevel", "Money", "SaveData"}) EXPECT_FALSE(prefsFile.keyOnDisk(key)) << key;
  reload();
  EXPECT_EQ(text("Game/Canvas/Level"), "LEVEL 1");
  EXPECT_EQ(money().Money(), 0);
}

TEST_F(LevelFlow, ADoubleTapInTheTopQuarterErasesOnlyWhenSwitchedOn) {
  struct Case {
    const char* name;
    bool on;
    float y;
    int framesBetween;
    bool erases;
  };
  // 960 rows: the top quarter is above row 720. Two taps two frames apart are 0.125 s apart.
  const Case cases[] = {
      {"off by default", false, 900, 0, false},
      {"on, top quarter", true, 900, 0, true},
      {"on, just below the top quarter", true, 720, 0, false},
      {"on, slower than the double-tap time", true, 900, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An erasing case leaves no Money and a reload under way, so each pass stores the key and
    // loads the scene again.
    engine::prefs().setInt("Money", 9);
    load();
    EXPECT_FALSE(flow().resetOnDoubleClick) << "off unless the scene asks";
    flow().resetOnDoubleClick = c.on;
    t.frames(8, kDt);
    tap(270, c.y);
    t.frame(kDt);
    // Four extra frames add 0.25 s to the gap, which is enough to make them two separate taps.
    t.frames(c.framesBetween, kDt);
    tap(270, c.y);
    t.frames(3, kDt);
    EXPECT_EQ(engine::prefs().hasKey("Money"), !c.erases);
    EXPECT_EQ(flow().alreadyLoadingScene, c.erases);
    if (c.erases) {
      EXPECT_FALSE(prefsFile.keyOnDisk("Money"));
    }
  }
}

TEST_F(LevelFlow, TheFrameRateOverlayConvergesOnASteadyFrameTime) {
  t.world.clock().setTargetFrameRate(30);
  auto& fps = *spawn(R"({"name": "Fps", "components": [{"type": "ForcedFramerate"}]})").getComponent<ForcedFramerate>();
  EXPECT_FALSE(fps.showFps);
  t.frames(200, 0.02);
  // The component replaces the 30 set above with 60, while the overlay shows the measured rate, 1
  // / 0.02 = 50.
  EXPECT_EQ(t.world.clock().targetFrameRate(), 60);
  EXPECT_NEAR(fps.deltaTime, 0.02f, 1e-5f);
  EXPECT_EQ(fps.OverlayText(), "20.0 ms (50 fps)");
  const ui::Rect strip = fps.OverlayRect();
  EXPECT_EQ(strip.height, 19) << "twice a hundredth of 960 rows, in whole pixels";
  EXPECT_EQ(strip.y + strip.height, 960) << "along the top edge";
  EXPECT_EQ(strip.width, 540);

  EXPECT_FALSE(ForcedFramerate::ShowFpsForced());
  // The switch is static and outlives the component, so it goes back to false for tests that
  // follow in the same process.
  ForcedFramerate::SetShowFps(true);
  EXPECT_TRUE(ForcedFramerate::ShowFpsForced());
  ForcedFramerate::SetShowFps(false);
}

}  // namespace
