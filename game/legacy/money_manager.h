#pragma once
// Coins of the glove runner: each knock-out earns one during the level, but they only count when
// the level is won. Then they join the saved money total at once, and as many coins fly to the
// money icon, each raising the shown total by one as it lands, so the display catches up with the
// stored total one coin at a time.
#include <string>

#include "engine/anim/animator.h"
#include "engine/platform/math.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/time/routine.h"
#include "engine/ui/text.h"

namespace engine {
class Transform;
class TypeRegistry;
}  // namespace engine

namespace game::legacy {

class MoneyManager : public engine::Component {
 public:
  static engine::Ref<MoneyManager> moneyManagerInstance;

  engine::Ref<engine::Animator> coinIconAnimator;
  engine::Ref<engine::Transform> finalPosCoin;
  engine::Ref<engine::Transform> initialPosCoin;
  engine::Ref<engine::ui::Text> moneyTMP;
  engine::Ref<engine::ui::Text> moneyWonTMP;
  int currentMoneyWonInLevel = 0;
  std::string moneyLabel = "Money";

  // The total as shown; writing it shows it.
  int VisualMoney() const { return visualMoney; }
  void VisualMoney(int value);
  // The real total; writing it stores it in the preferences at once.
  int Money() const { return money; }
  void Money(int value);

  void created() override;
  void firstFrame() override;

  void WinCoinDuringLevel();
  void WinCoins();

 private:
  int visualMoney = 0;
  int money = 0;
};

// On the flying coin. The flight runs once, on the coin object's first showing in a scene.
class OnMoneyWon : public engine::Component {
 public:
  engine::Vec3 finalPos{0.0f};

  void firstFrame() override;

 private:
  engine::Routine Fly();
};

void registerMoneyManager(engine::TypeRegistry& registry);

}  // namespace game::legacy
