#include <gtest/gtest.h>

#include <string>

#include "engine/data/registry.h"
#include "game/combat/enemy.h"
#include "game/core/channels.h"
#include "support/game_fixture.h"
#include "support/shaped_body.h"

using namespace engine;
using engine::testing::Shape;
using game::Enemy;

namespace {

// The enemy's planned change is negative, so its fight strength is the player's strength minus it.
const char* const kEnemy = R"({"name": "Enemy", "components": [
  {"type": "Enemy", "_strengthChange": -60, "_playerStrength": {"asset": "Strength"}, "_missingPoints": {"asset": "Missing"}},
  {"type": "EnemyMuscleManager", "_mesh": {"component": "Enemy/Body:SkinnedMeshRenderer"}, "_scaled": {"object": "Enemy/Body"},
   "_maxMuscle": {"asset": "MaxMuscle"}, "_minScale": {"asset": "MinScale"}, "_maxScale": {"asset": "MaxScale"},
   "_enemy": {"component": "Enemy:Enemy"}}],
  "children": [{"name": "Body", "components": [{"type": "SkinnedMeshRenderer"}]}]})";

using Character = engine::testing::ShapedBody;

// An enemy's body shows its fight strength once that is set, and nothing of the player's.
class EnemyBody : public engine::testing::GameFixture {
 protected:
  Quellan::FloatSO& strength = floatVar("Strength", 50);
  Quellan::FloatSO& maxMuscle = floatVar("MaxMuscle", 100);
  Quellan::FloatSO& minScale = floatVar("MinScale", 1);
  Quellan::FloatSO& maxScale = floatVar("MaxScale", 2);
  Quellan::FloatSO& missing = floatVar("Missing", 0);
  game::TriggerChannelSO& start = asset<game::TriggerChannelSO>("Start");

  Character enemy() {
    Character e = Character::of(spawn(kEnemy));
    log.errors.clear();
    return e;
  }
  // Runs the enemy's own set-strength step: planned to be stronger than a player of strength 1 by
  // fight - 1, it fights at `fight`.
  void setEnemyStrength(Character& e, float fight) {
    Enemy& enemy = *e.root->getComponent<Enemy>();
    strength.Value(1);
    enemy.StrengthChange(1 - fight);
    enemy.SetStrength(nullptr);
    ASSERT_FLOAT_EQ(enemy.Strength(), fight);
  }
  // Longer than a glide.
  void settle() { t.frames(40); }
};

}  // namespace

TEST_F(EnemyBody, SetBodyIsCallableByName) {
  const TypeInfo* info = TypeRegistry::global().find("EnemyMuscleManager");
  ASSERT_NE(info, nullptr);
  const Operation* op = info->op("SetBody");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->param, std::type_index(typeid(void)));
}

TEST_F(EnemyBody, ShowsTheFightStrengthWhenItIsSet) {
  struct Case {
    float fight;
    Shape shape;
    float scale;
  };
  const Case cases[] = {{70, {40, 0}, 1.7f}, {20, {0, 60}, 1.2f}, {130, {100, 0}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fight);
    Character e = enemy();
    setEnemyStrength(e, c.fight);
    settle();
    EXPECT_NEAR(e.shape().strong, c.shape.strong, 1e-3);
    EXPECT_NEAR(e.shape().weak, c.shape.weak, 1e-3);
    EXPECT_NEAR(e.scale(), c.scale, 1e-4);
    destroyNow(*e.root);
  }
}

TEST_F(EnemyBody, BodyIgnoresThePlayersStrength) {
  Character e = enemy();
  strength.Value(90);
  start.Invoke();
  settle();
  EXPECT_EQ(e.shape().strong, 0);
  EXPECT_EQ(e.shape().weak, 0);
  EXPECT_EQ(e.scale(), 1);
}

// Set twice within one glide (weak, then strong): the first glide is stopped, so it cannot raise
// the weak shape again under the strong one.
TEST_F(EnemyBody, SetTwiceNeverShowsBothShapes) {
  Character e = enemy();
  setEnemyStrength(e, 30);
  t.frames(10);
  ASSERT_GT(e.shape().weak, 5);
  setEnemyStrength(e, 80);
  bool bothUp = false;
  for (int i = 0; i < 40; ++i) {
    t.frame();
    bothUp |= e.shape().strong > 0 && e.shape().weak > 0;
  }
  EXPECT_FALSE(bothUp);
  EXPECT_NEAR(e.shape().strong, 60, 1e-3);
  EXPECT_EQ(e.shape().weak, 0);
}

// The enemy's mesh or body can go before its glides end (a knock-out that removes parts, a
// reload); the glides then write nothing.
TEST_F(EnemyBody, GlidesSurviveTheirMeshAndBody) {
  Character e = enemy();
  setEnemyStrength(e, 90);
  t.frames(5);
  destroyNow(e.body->object());  // mesh and scaled body at once, the manager stays
  settle();
  Character f = enemy();
  setEnemyStrength(f, 10);
  t.frames(5);
  destroyNow(*f.root);
  settle();
  EXPECT_TRUE(log.errors.empty()) << (log.errors.empty() ? "" : log.errors.front());
}
