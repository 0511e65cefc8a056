// The glove runner's bot, in process on the shipped content: it must win a level from a fresh
// install through the touch screen alone, and a lost round must leave the saved progress alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/bot/glove_autoplay.h"
#include "app/register_types.h"
#include "engine/data/asset.h"
#include "engine/data/content.h"
#include "engine/data/template.h"
#include "engine/input/touch_ui.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/text.h"
#include "game/legacy/boss_manager.h"
#include "game/legacy/boxing_controller.h"
#include "game/legacy/level_manager.h"
#include "game/legacy/money_manager.h"
#include "game/legacy/player_controller.h"
#include "support/captures.h"

namespace {

using game::legacy::LevelManager;

constexpr double kFrame = 1.0 / 60.0;
// Far more than a round takes (a run of about twelve seconds, the arrival, the fight, the result
// screen and the reload), so only a bot that is stuck runs out.
constexpr int kMaxFrames = 60 * 90;

void collectTagged(engine::SceneObject& o, const char* tag, std::vector<engine::SceneObject*>& out) {
  if (o.compareTag(tag)) out.push_back(&o);
  for (engine::Transform* child : o.transform().children()) collectTagged(child->object(), tag, out);
}

class GloveBot : public ::testing::Test {
 protected:
  GloveBot() {
    engine::content::setRoot(std::filesystem::path(BD_SOURCE_DIR) / "content");
    engine::Assets::global().reset();
    engine::Template::clearCache();
    app::registerAllTypes(engine::TypeRegistry::global());
    engine::random::seed(5);

    engine::TouchScreen::of(world);
    engine::PhysicsWorld::of(world).loadLayerMatrixFromContent();
    engine::connectTouchToUi(world);
    auto list = engine::content::SceneList::load();
    EXPECT_EQ(list->indexOf("gloves"), 2);
    world.scenes().setSource(list);
    world.scenes().loadNow(2);
  }
  ~GloveBot() override {
    engine::Assets::global().reset();
    engine::Template::clearCache();
  }

  app::GloveAutoplay& bot() {
    app::addGloveAutoplay(world);
    return *world.service<app::GloveAutoplay>();
  }
  engine::SceneObject& find(const char* path) { return *world.scenes().activeScene()->find(path); }
  std::vector<engine::SceneObject*> tagged(const char* tag) {
    std::vector<engine::SceneObject*> out;
    for (engine::SceneObject* root : world.scenes().activeScene()->roots()) collectTagged(*root, tag, out);
    return out;
  }
  template <class Done>
  bool runUntil(Done done) {
    for (int i = 0; i < kMaxFrames; ++i) {
      if (done()) return true;
      world.step(kFrame);
    }
    return done();
  }
  // What a fresh launch would read; -1 for a key that is not there.
  int onDisk(const char* key) const { return prefsFile_.intOnDisk(key); }

  engine::testing::TempPrefs prefsFile_;
  engine::World world;
};

// Every coin of a round is a knock-out on the track or a hit on the boss: counted from the world,
// not from the money manager's own tally.
int coinsEarned(const std::vector<engine::SceneObject*>& trackBots, float bossScaleBefore, float bossScaleNow, float perHit) {
  int coins = 0;
  for (engine::SceneObject* o : trackBots)
    if (o->getComponent<game::legacy::Bot>()->dead) ++coins;
  return coins + static_cast<int>(std::lround((bossScaleBefore - bossScaleNow) / perHit));
}

TEST_F(GloveBot, WinsTheFirstLevelFromAFreshInstallAndMovesOn) {
  app::GloveAutoplay& b = bot();
  const std::vector<engine::SceneObject*> trackBots = tagged("Bot");
  ASSERT_FALSE(trackBots.empty());
  game::legacy::BossManager& boss = *game::legacy::BossManager::bossManagerInstance;
  const float bossScale = boss.bossVisual->localScale().x;

  game::legacy::PlayerController& player = *game::legacy::PlayerController::playerControllerInstance;
  float widest = 0;
  ASSERT_TRUE(runUntil([&] {
    if (player.enabled()) widest = std::max(widest, std::abs(player.transform().position().x));
    return engine::prefs().hasKey(LevelManager::kLevelKey);
  })) << "the level was never won";
  world.step(kFrame);  // the bot sees the outcome in the next frame's input
  EXPECT_EQ(b.roundsWon(), 1);
  EXPECT_EQ(b.roundsLost(), 0);
  EXPECT_TRUE(find("Canvas/WinScreen").activeSelf());
  // Half the pickups stand off the middle of the track: only a finger that steers gets them, and
  // it steers without pressing the character against the side limits.
  int offCentre = 0;
  for (engine::SceneObject* g : tagged("Glove"))
    if (!g->activeSelf() && std::abs(g->transform().position().x) > 1) ++offCentre;
  EXPECT_GE(offCentre, 6);
  EXPECT_LT(widest, player.clampValueSides - 0.2f);
  const int coins = coinsEarned(trackBots, bossScale, boss.bossVisual->localScale().x, boss.bossScaleDownByHit);
  EXPECT_GE(coins, 3) << "a person heading for bots punches a few of them, and the boss pays for every hit";
  EXPECT_EQ(engine::prefs().getInt(LevelManager::kLevelKey), 2);
  EXPECT_EQ(engine::prefs().getInt("Money"), coins);
  EXPECT_EQ(onDisk(LevelManager::kLevelKey), 2);
  EXPECT_EQ(onDisk("Money"), coins);

  // The bot presses continue once it shows, and the scene comes back for level 2.
  engine::Ref<LevelManager> won = LevelManager::levelManagerInstance;
  ASSERT_TRUE(runUntil([&] { return !won && LevelManager::levelManagerInstance; })) << "continue was never pressed";
  world.step(kFrame);
  EXPECT_EQ(find("Canvas/Level").getComponent<engine::ui::Text>()->text(), "LEVEL 2");
  EXPECT_EQ(game::legacy::MoneyManager::moneyManagerInstance->Money(), coins);
}

// No gloves on the track and a wall of bots across it: the first punch wears the gloves below
// their minimum whatever the finger does, so the round is lost.
TEST_F(GloveBot, ALostRoundStoresNothingAndTryAgainReplaysTheSameLevel) {
  for (engine::SceneObject* g : tagged("Glove")) g->setActive(false);
  const std::vector<engine::SceneObject*> bots = tagged("Bot");
  ASSERT_GE(bots.size(), 5u);
  for (size_t i = 0; i < bots.size(); ++i) {
    engine::Transform& t = bots[i]->transform();
    const engine::Vec3 p = t.position();
    t.setPosition(i < 5 ? engine::Vec3(-2.4f + 1.2f * static_cast<float>(i), p.y, 20.0f) : p);
  }
  app::GloveAutoplay& b = bot();

  LevelManager& level = *LevelManager::levelManagerInstance;
  ASSERT_TRUE(runUntil([&] { return level.levelFinished; }));
  world.step(kFrame);
  EXPECT_EQ(b.roundsLost(), 1);
  EXPECT_EQ(b.roundsWon(), 0);
  EXPECT_TRUE(find("Canvas/LoseScreen").activeSelf());
  EXPECT_FALSE(find("Canvas/WinScreen").activeSelf());
  EXPECT_FALSE(engine::prefs().hasKey(LevelManager::kLevelKey));
  EXPECT_EQ(engine::prefs().getInt("Money", 0), 0);

  engine::Ref<LevelManager> lost = LevelManager::levelManagerInstance;
  ASSERT_TRUE(runUntil([&] { return !lost && LevelManager::levelManagerInstance; })) << "try again was never pressed";
  world.step(kFrame);
  EXPECT_EQ(find("Canvas/Level").getComponent<engine::ui::Text>()->text(), "LEVEL 1");
  EXPECT_FALSE(engine::prefs().hasKey(LevelManager::kLevelKey));
  EXPECT_EQ(onDisk(LevelManager::kLevelKey), -1);
  EXPECT_LE(onDisk("Money"), 0) << "nothing earned in a lost round reaches the disk";
  EXPECT_FALSE(tagged("Glove").empty()) << "the reload brings the shipped track back";
}

}  // namespace
