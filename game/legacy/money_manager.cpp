/*
 * Keeps three coin figures: the saved total, the total on screen and the count won in this level.
 * WinCoinDuringLevel only raises the level's count. WinCoins adds that count to the saved total at
 * once and sends out pooled coins, and each OnMoneyWon raises the total on screen by one as it
 * lands. With 40 saved and 3 won, the preferences hold 43 straight away while the screen counts
 * 41, 42, 43.
 */
#include "game/legacy/money_manager.h"

#include <climits>
#include <string>

#include "engine/data/registry.h"
#include "engine/platform/haptics.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/screen.h"
#include "game/legacy/config_check.h"
#include "game/legacy/gloves_stacking.h"
#include "game/legacy/object_pooler.h"
#include "game/legacy/screen_point.h"

namespace game::legacy {

engine::Ref<MoneyManager> MoneyManager::moneyManagerInstance;

namespace {

// A hand-edited or ancient total near the limit must not wrap into a debt.
int saturatingAdd(int a, int b) {
  // Added in the wider type because overflowing an int is undefined behaviour. INT_MAX plus 5
  // comes back as INT_MAX.
  const long long sum = static_cast<long long>(a) + b;
  if (sum > INT_MAX) return INT_MAX;
  if (sum < INT_MIN) return INT_MIN;
  return static_cast<int>(sum);
}

}  // namespace

void MoneyManager::created() { moneyManagerInstance = this; }

void MoneyManager::VisualMoney(int value) {
  visualMoney = value;
  if (moneyTMP) moneyTMP->setText(std::to_string(value));
}

// Sets the preference without flushing it; on a win, LevelManager flushes after it has stored the
// level too.
void MoneyManager::Money(int value) {
  money = value;
  engine::prefs().setInt(moneyLabel, value);
}

void MoneyManager::firstFrame() {
  Money(engine::prefs().readInt(moneyLabel, 0));
  VisualMoney(Money());
}

// Nothing is saved here: the coin counts towards the total only if WinCoins runs, so a lost level
// pays nothing. The count rises even when no notice can be shown.
void MoneyManager::WinCoinDuringLevel() {
  engine::haptics::pulse(engine::HapticPulse::Medium);
  ObjectPooler* pool = ObjectPooler::objectPoolerInstance.get();
  GlovesStacking* gloves = GlovesStacking::glovesStackingInstance.get();
  if (!pool) ReportMissingManager(*this, "MoneyManager", "ObjectPooler");
  if (engine::SceneObject* notice = pool ? pool->GetPooledObject("+1Coin") : nullptr) {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const float dx = engine::random::range(-0.125f * w, 0.125f * w);
    const float dy = engine::random::range(-h / 20.0f, h / 20.0f);
    engine::Transform* root = gloves ? gloves->fxUIRoot.get() : nullptr;
    const engine::Vec3 base = root ? ScreenPoint(*root) : engine::Vec3(0.0f);
    SetScreenPoint(notice->transform(), base + engine::Vec3(dx, dy, 0));
    notice->setActive(true);
  }
  ++currentMoneyWonInLevel;
}

void MoneyManager::WinCoins() {
  // Banked before any coin flies, so a missing pool or an early return below costs only the show.
  // The level's count is not reset here, so a second call would add it again; LevelManager::Win
  // guards against that.
  Money(saturatingAdd(Money(), currentMoneyWonInLevel));
  if (moneyWonTMP) moneyWonTMP->setText("x" + std::to_string(currentMoneyWonInLevel));
  if (currentMoneyWonInLevel < 1) return;
  ObjectPooler* pool = ObjectPooler::objectPoolerInstance.get();
  if (!pool) {
    ReportMissingManager(*this, "MoneyManager", "ObjectPooler");
    return;
  }
  const engine::Vec3 landing = finalPosCoin ? ScreenPoint(*finalPosCoin) : engine::Vec3(0.0f);
  const engine::Vec3 start = initialPosCoin ? ScreenPoint(*initialPosCoin) : engine::Vec3(0.0f);
  for (int i = 0; i < currentMoneyWonInLevel; ++i) {
    engine::SceneObject* coin = pool->GetPooledObject("Coin");
    if (!coin) return;
    // Set before the coin is activated, because its first frame starts the flight that ends at
    // this point.
    if (auto* flight = coin->getComponent<OnMoneyWon>()) flight->finalPos = landing;
    const float ox = engine::random::range(-150.0f, 150.0f);
    const float oy = engine::random::range(-100.0f, 100.0f);
    SetScreenPoint(coin->transform(), start + engine::Vec3(ox, oy, 0));
    // Shown before the next request, so every request hands out another coin.
    coin->setActive(true);
  }
}

void OnMoneyWon::firstFrame() { startRoutine(Fly()); }

// Runs in two stages, a short drift in a random direction and then a straight half-second flight
// to finalPos, and settles the coin's effect on the counter at the end.
engine::Routine OnMoneyWon::Fly() {
  engine::Clock& clock = world().clock();
  const float timeToWait = engine::random::range(0.5f, 1.0f);
  const float a = engine::random::range(-1.0f, 1.0f);
  const float b = engine::random::range(-1.0f, 1.0f);
  engine::Vec3 direction(a, b, 0);
  // A zero draw drifts nowhere rather than to NaN.
  const float length = glm::length(direction);
  direction = length > 1e-5f ? direction / length : engine::Vec3(0.0f);

  for (float f = 0; f < timeToWait; f += clock.frameTime()) {
    // Scaled by frame time, the drift runs at 30 units a second whatever the frame rate, so 0.5 to
    // 1 second carries the coin roughly 15 to 30 units.
    const engine::Vec3 step = transform().rotation() * (direction * 30.0f * clock.frameTime());
    SetScreenPoint(transform(), ScreenPoint(transform()) + step);
    co_await engine::EndOfFrame{};
  }
  // Taken once after the drift, so the flight is an even blend between two fixed points; blending
  // from the current position would change its speed.
  const engine::Vec3 start = ScreenPoint(transform());
  for (float f = 0; f < 0.5f; f += clock.frameTime()) {
    SetScreenPoint(transform(), glm::mix(start, finalPos, engine::clamp01(f / 0.5f)));
    co_await engine::EndOfFrame{};
  }
  // The loop stops before its blend reaches 1: with 0.2 s frames the last one is at 0.4 / 0.5 =
  // 0.8. This puts the coin exactly on the target.
  SetScreenPoint(transform(), finalPos);
  engine::haptics::pulse(engine::HapticPulse::Light);
  if (MoneyManager* money = MoneyManager::moneyManagerInstance.get()) {
    if (money->coinIconAnimator) money->coinIconAnimator->setTrigger("Pop");
    money->VisualMoney(money->VisualMoney() + 1);
  }
  // Comes last, once the counter has been raised, since the routine belongs to this same object.
  object().setActive(false);
}

void registerMoneyManager(engine::TypeRegistry& r) {
  r.component<MoneyManager>("MoneyManager")
      .field("coinIconAnimator", &MoneyManager::coinIconAnimator)
      .required()
      .field("finalPosCoin", &MoneyManager::finalPosCoin)
      .required()
      .field("initialPosCoin", &MoneyManager::initialPosCoin)
      .required()
      .field("moneyTMP", &MoneyManager::moneyTMP)
      .required()
      .field("moneyWonTMP", &MoneyManager::moneyWonTMP)
      .required()
      .field("moneyLabel", &MoneyManager::moneyLabel)
      .op("WinCoinDuringLevel", &MoneyManager::WinCoinDuringLevel)
      .op("WinCoins", &MoneyManager::WinCoins);
  r.component<OnMoneyWon>("OnMoneyWon").field("finalPos", &OnMoneyWon::finalPos);
}

}  // namespace game::legacy
