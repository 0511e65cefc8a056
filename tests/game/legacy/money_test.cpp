/*
 * Follows a coin from being earned in a level to landing on the money icon. WinCoinDuringLevel
 * counts the coin, WinCoins stores the new total at once and launches the pooled coin objects, and
 * the shown total rises later as they land. The tests therefore read the stored preference, the
 * manager's numbers and the text separately, since these disagree while coins fly. A preference
 * has to be written before the game starts, because that is when the manager loads it.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/platform/trace.h"
#include "game/legacy/money_manager.h"
#include "game/legacy/object_pooler.h"
#include "game/legacy/screen_point.h"
#include "legacy_fixture.h"

using namespace engine;
using game::legacy::MoneyManager;
using game::legacy::ObjectPooler;
using game::legacy::OnMoneyWon;
using game::legacy::ScreenPoint;
using ::testing::ElementsAre;

namespace {

class Money : public legacy_test::GameFixture {
 protected:
  // Looks the instance up on every call, so after a second spawn of the game it reaches the new
  // manager.
  MoneyManager& money() { return *MoneyManager::moneyManagerInstance; }
  std::string shown() { return money().moneyTMP->text(); }
  std::vector<SceneObject*> activeCoins() {
    std::vector<SceneObject*> out;
    for (auto& ref : ObjectPooler::objectPoolerInstance->pooledObjects)
      if (ref && ref->tag() == "Coin" && ref->activeSelf()) out.push_back(ref.get());
    return out;
  }
};

TEST_F(Money, LoadsTheStoredTotalOrStartsAndStoresZero) {
  startGame();
  EXPECT_EQ(money().Money(), 0);
  EXPECT_EQ(shown(), "0");
  EXPECT_TRUE(engine::prefs().hasKey("Money")) << "a first launch stores its zero at once";
  // The fallback of -1 tells a missing key from a stored zero.
  EXPECT_EQ(engine::prefs().getInt("Money", -1), 0);

  engine::prefs().setInt("Money", 20);
  spawn(legacy_test::kGame);
  t.frame();
  EXPECT_EQ(money().Money(), 20);
  EXPECT_EQ(money().VisualMoney(), 20);
  EXPECT_EQ(shown(), "20");
}

TEST_F(Money, CoinsOfALevelCountOnlyWhenBooked) {
  engine::prefs().setInt("Money", 20);
  startGame();
  // Reading the pulses also empties the list, so the five counted below come from the coins alone.
  pulses();
  for (int i = 0; i < 5; ++i) money().WinCoinDuringLevel();
  EXPECT_EQ(money().currentMoneyWonInLevel, 5);
  EXPECT_EQ(engine::prefs().getInt("Money", -1), 20) << "earned, not yet stored";
  EXPECT_EQ(pulses(), std::vector<HapticPulse>(5, HapticPulse::Medium));
  int notices = 0;
  for (auto& ref : ObjectPooler::objectPoolerInstance->pooledObjects) notices += ref->tag() == "+1Coin" && ref->activeSelf();
  EXPECT_EQ(notices, 5) << "one notice a coin, the pool growing past its two copies";
}

TEST_F(Money, AWinStoresAtOnceAndTheDisplayCatchesUpOneLandingCoinAtATime) {
  engine::prefs().setInt("Money", 20);
  startGame();
  for (int i = 0; i < 5; ++i) money().WinCoinDuringLevel();
  pulses();
  trace::captureToMemory();
  trace::takeCaptured();

  t.scene().find("Game/Canvas/Money")->setActive(true);  // as the win screen does
  money().WinCoins();
  // 20 + 5 is on record before a single frame has run, while the text still says 20.
  EXPECT_EQ(engine::prefs().getInt("Money", -1), 25);
  EXPECT_EQ(money().moneyWonTMP->text(), "x5");
  EXPECT_EQ(shown(), "20");
  // The pointers are kept because landed coins turn inactive, and activeCoins() would no longer
  // find them for the position check at the end.
  const std::vector<SceneObject*> coins = activeCoins();
  ASSERT_EQ(coins.size(), 5u) << "each request handed out another coin";

  t.frames(100);  // the last coin lands within 1.5 s
  std::vector<std::string> totals;
  // Every change of the total's text leaves one JSON line in the trace, so a jump from 21 to 23
  // would show, which a look at the final text would miss.
  for (const std::string& line : trace::takeCaptured()) {
    const auto j = nlohmann::json::parse(line);
    if (j["kind"] == "text" && j["path"] == "Game/Canvas/Money/Total") totals.push_back(j["text"]);
  }
  trace::close();
  EXPECT_THAT(totals, ElementsAre("21", "22", "23", "24", "25"));
  EXPECT_TRUE(activeCoins().empty()) << "landed coins go back to the pool";
  EXPECT_EQ(pulses(), std::vector<HapticPulse>(5, HapticPulse::Light));
  EXPECT_EQ(money().coinIconAnimator->currentStateName(), "Pop");
  const Vec3 icon = ScreenPoint(*money().finalPosCoin);
  for (SceneObject* coin : coins) {
    EXPECT_NEAR(ScreenPoint(coin->transform()).x, icon.x, 1e-3f);
    EXPECT_NEAR(ScreenPoint(coin->transform()).y, icon.y, 1e-3f);
  }
}

TEST_F(Money, AWinWithoutCoinsShowsX0AndLaunchesNothing) {
  engine::prefs().setInt("Money", 20);
  startGame();
  // An unchanged pool size also rules out a copy that was made and left inactive, which
  // activeCoins() skips.
  const size_t pooled = ObjectPooler::objectPoolerInstance->pooledObjects.size();
  money().WinCoins();
  EXPECT_EQ(money().moneyWonTMP->text(), "x0");
  EXPECT_EQ(engine::prefs().getInt("Money", -1), 20);
  EXPECT_TRUE(activeCoins().empty());
  EXPECT_EQ(ObjectPooler::objectPoolerInstance->pooledObjects.size(), pooled);
}

TEST_F(Money, ACoinDriftsHalfASecondToASecondThenGlidesExactlyHalfASecond) {
  startGame();
  money().WinCoinDuringLevel();
  // The same draws the booking and the flight make: the start offset, then the drift time.
  random::seed(7);
  // A second generator with the same seed repeats the sequence without using up the game's own
  // draws. Two draws are thrown away to reach the drift time.
  Random mirror(7);
  mirror.range(-150.0f, 150.0f);
  mirror.range(-100.0f, 100.0f);
  const float drift = mirror.range(0.5f, 1.0f);
  ASSERT_GE(drift, 0.5f);
  ASSERT_LE(drift, 1.0f);
  const float dt = 1.0f / 64;  // exact in binary: the accumulated times carry no rounding
  int driftFrames = 0;
  // Counts the frames until the time reaches the drift: 0.5 gives 32 frames, 0.51 gives 33.
  for (float f = 0; f < drift; f += dt) ++driftFrames;

  money().WinCoins();
  ASSERT_EQ(activeCoins().size(), 1u);
  SceneObject& coin = *activeCoins()[0];
  const Vec3 start = ScreenPoint(coin.transform());
  t.frame(dt);
  // The flight starts before the first frame and steps again at its end, then once a frame.
  EXPECT_NEAR(glm::length(ScreenPoint(coin.transform()) - start), 2 * 30 * dt, 1e-3f);
  const Vec3 second = ScreenPoint(coin.transform());
  t.frame(dt);
  EXPECT_NEAR(glm::length(ScreenPoint(coin.transform()) - second), 30 * dt, 1e-3f) << "drifts 30 pixels a second";

  // The glide takes 32 frames of 1/64 s. With a drift of 0.75 s the flight lasts 48 + 32 = 80
  // frames: two have run, 77 run here, and the 80th lands the coin.
  t.frames(driftFrames + 32 - 3, dt);
  EXPECT_TRUE(coin.activeSelf()) << "one frame before the end of the glide";
  EXPECT_EQ(money().VisualMoney(), 0);
  t.frame(dt);
  EXPECT_FALSE(coin.activeSelf());
  EXPECT_EQ(money().VisualMoney(), 1);
  EXPECT_EQ(coin.getComponent<OnMoneyWon>()->finalPos, ScreenPoint(*money().finalPosCoin));
}

}  // namespace
