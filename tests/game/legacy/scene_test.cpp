// The glove runner's own scene, played through as a person would: hold a finger to run, tap
// through the boss fight, press the continue button. Only engine types and the runner's own are
// registered, so the scene proves the loop stands alone.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/template.h"
#include "engine/input/touch_ui.h"
#include "engine/ui/canvas.h"
#include "game/legacy/boss_manager.h"
#include "game/legacy/gloves_stacking.h"
#include "game/legacy/level_manager.h"
#include "game/legacy/money_manager.h"
#include "game/legacy/object_pooler.h"
#include "game/legacy/player_controller.h"
#include "legacy_fixture.h"

using namespace engine;
using namespace game::legacy;

namespace {

// Loads the real content folder instead of scenes written by the test. The content root, the asset
// and template caches and the log sink are shared by the whole process, so the constructor sets
// them and the destructor puts them back for the tests that follow.
class GlovesScene : public ::testing::Test {
 protected:
  GlovesScene() {
    legacy_test::registerTypes();
    previous_ = content::root();
    content::setRoot(std::filesystem::path(BD_SOURCE_DIR) / "content");
    // Emptied after the root has changed, so nothing loaded from another folder is reused here.
    Assets::global().reset();
    Template::clearCache();
    // Everything above Info is collected, so a test can require that the whole round raised no
    // warning.
    engine::log::setSink([this](log::Level level, std::string_view text) {
      if (level != log::Level::Info) problems.emplace_back(text);
    });
    random::seed(11);
    connectTouchToUi(t.world);
    auto list = content::SceneList::load();
    index_ = list->indexOf("gloves");
    t.world.scenes().setSource(list);
  }
  ~GlovesScene() override {
    // The sink holds a pointer to this fixture and has to go before the fixture does.
    engine::log::setSink({});
    Assets::global().reset();
    Template::clearCache();
    content::setRoot(previous_);
  }
  void load() {
    t.world.scenes().loadNow(index_);
    t.frame();
  }
  // Searches the active scene on each call, so after a reload the same path gives the new object.
  // The path has to exist, because the result is dereferenced unchecked.
  SceneObject& find(const char* path) { return *t.world.scenes().activeScene()->find(path); }
  std::string text(const char* path) { return find(path).getComponent<ui::Text>()->text(); }
  // Presses and lifts over two frames where the object is on screen.
  void tapOn(const char* path) {
    ui::Rect r;
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(ui::screenRectOf(find(path), r)) << path;
    TouchScreen& touch = TouchScreen::of(t.world);
    touch.fingerDown(50, r.center().x, r.center().y);
    t.frame();
    touch.fingerUp(50, r.center().x, r.center().y);
    t.frame();
  }

  legacy_test::TempPrefs prefsFile;
  std::vector<std::string> problems;
  engine::testing::TestWorld t;

 private:
  std::filesystem::path previous_;
  int index_ = -1;
};

TEST_F(GlovesScene, ARoundFromTheFirstPressThroughTheBossFightToTheNextLevel) {
  load();
  // The message is evaluated only on failure, so front() is not called on an empty list.
  ASSERT_TRUE(problems.empty()) << problems.front();
  EXPECT_EQ(text("Canvas/Level"), "LEVEL 1");
  ASSERT_TRUE(ObjectPooler::objectPoolerInstance);
  ASSERT_TRUE(PlayerController::playerControllerInstance);
  const float startSize = GlovesStacking::glovesStackingInstance->GloveSize();

  // Hold a finger still in the middle: the runner runs straight down the track.
  TouchScreen& touch = TouchScreen::of(t.world);
  touch.fingerDown(1, 270, 300);
  BossManager& boss = *BossManager::bossManagerInstance;
  // Gives up after 1200 frames, so a runner that gets stuck fails the assertion below and does not
  // hang the test.
  for (int i = 0; i < 60 * 20 && !boss.fighting; ++i) t.frame();
  touch.fingerUp(1, 270, 300);
  ASSERT_TRUE(boss.fighting) << "the runner reached the end and walked to the boss";
  EXPECT_FALSE(PlayerController::playerControllerInstance->enabled());
  EXPECT_FALSE(find("Canvas/Tuto").activeSelf());
  const int earned = MoneyManager::moneyManagerInstance->currentMoneyWonInLevel;
  EXPECT_GT(earned, 0) << "bots in the middle lane were punched on the way";
  // Pickups enlarge the gloves and punches shrink them, so only a difference is required, not a
  // direction.
  EXPECT_NE(GlovesStacking::glovesStackingInstance->GloveSize(), startSize);

  LevelManager& level = *LevelManager::levelManagerInstance;
  // Each round is one tap followed by a pause, 25 frames in all, and at most 40 taps are spent on
  // the boss.
  for (int i = 0; i < 40 && !level.levelFinished; ++i) {
    touch.fingerDown(2, 270, 300);
    t.frame();
    touch.fingerUp(2, 270, 300);
    t.frames(24);
  }
  ASSERT_TRUE(level.levelFinished);
  EXPECT_TRUE(find("Canvas/WinScreen").activeSelf());
  EXPECT_TRUE(find("Canvas/MoneyPanel").activeSelf());
  const int coins = MoneyManager::moneyManagerInstance->currentMoneyWonInLevel;
  EXPECT_GT(coins, earned) << "the boss paid too";
  // The preferences started empty, so the stored total equals the coins of this one level. Reading
  // from disk shows that they were written out and not just kept in memory.
  EXPECT_EQ(prefsFile.intOnDisk("Money"), coins);
  EXPECT_EQ(prefsFile.intOnDisk("CurrentLevel"), 2);

  t.frames(60 * 2);  // the coins land and the continue button is there
  EXPECT_EQ(text("Canvas/MoneyPanel/Total"), std::to_string(coins));
  ASSERT_TRUE(find("Canvas/WinScreen/Continue").activeInHierarchy());
  tapOn("Canvas/WinScreen/Continue");
  // A Ref turns empty once its object is gone. Waiting on the old manager shows that its scene was
  // really unloaded, while the static instance is soon filled by the new scene.
  Ref<LevelManager> old = LevelManager::levelManagerInstance;
  for (int i = 0; i < 120 && old; ++i) t.frame();
  ASSERT_FALSE(old) << "the continue button reloaded the scene";
  t.frame();
  EXPECT_EQ(text("Canvas/Level"), "LEVEL 2");
  EXPECT_EQ(MoneyManager::moneyManagerInstance->Money(), coins);
  EXPECT_TRUE(problems.empty()) << problems.front();
}

}  // namespace
