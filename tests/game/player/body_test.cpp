#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/player/body.h"
#include "game/player/register_body.h"
#include "player_fixture.h"
#include "support/shaped_body.h"

using namespace engine;
using engine::testing::Shape;
using game::TriggerChannelSO;
using ::testing::HasSubstr;

namespace {

const char* const kPlayer = R"({"name": "Player", "components": [
  {"type": "PlayerBodyManager", "_mesh": {"component": "Player/Body:SkinnedMeshRenderer"}, "_scaled": {"object": "Player/Body"},
   "_strength": {"asset": "Strength"}, "_maxMuscle": {"asset": "MaxMuscle"}, "_minScale": {"asset": "MinScale"},
   "_maxScale": {"asset": "MaxScale"}, "_start": {"asset": "Start"}}],
  "children": [{"name": "Body", "components": [{"type": "SkinnedMeshRenderer"}]}]})";

using Character = engine::testing::ShapedBody;

class Body : public player_test::PlayerFixture {
 protected:
  Body() { game::registerBodyTypes(TypeRegistry::global()); }

  Quellan::FloatSO& strength = floatVar("Strength", 50);
  Quellan::FloatSO& maxMuscle = floatVar("MaxMuscle", 100);
  Quellan::FloatSO& minScale = floatVar("MinScale", 1);
  Quellan::FloatSO& maxScale = floatVar("MaxScale", 2);
  TriggerChannelSO& start = asset<TriggerChannelSO>("Start");

  Character player() { return Character::of(spawn(kPlayer)); }
  // Longer than a glide.
  void settle() { t.frames(40); }
};

}  // namespace

// --- The player ---------------------------------------------------------------------------------

// Above 50 the strong shape grows, below it the weak one, each full at the far end of the scale;
// the scale follows the strength in proportion. Out-of-range strengths show as the nearest end.
TEST_F(Body, PlayerStrengthGlidesIntoShapesAndScale) {
  struct Case {
    float strength;
    Shape shape;
    float scale;
  };
  const Case cases[] = {
      {30, {0, 40}, 1.3f}, {80, {60, 0}, 1.8f}, {50, {0, 0}, 1.5f}, {25, {0, 50}, 1.25f},
      {150, {100, 0}, 2},  {-5, {0, 100}, 1},   {100, {100, 0}, 2}, {0, {0, 100}, 1},
  };
  Character p = player();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strength);
    strength.Value(c.strength);
    settle();
    EXPECT_NEAR(p.shape().strong, c.shape.strong, 1e-3);
    EXPECT_NEAR(p.shape().weak, c.shape.weak, 1e-3);
    EXPECT_NEAR(p.scale(), c.scale, 1e-4);
  }
}

// The strong shape shows its target for the rest of the frame of the write, then glides there from
// where it was; the weak shape only glides.
TEST_F(Body, StrongShapeJumpsForTheFrameThenGlidesWeakShapeGlides) {
  Character p = player();
  strength.Value(60);
  settle();
  ASSERT_NEAR(p.shape().strong, 20, 1e-3);

  strength.Value(80);
  EXPECT_NEAR(p.shape().strong, 60, 1e-3) << "the target, for the rest of this frame";
  t.frame();
  EXPECT_GT(p.shape().strong, 20);
  EXPECT_LT(p.shape().strong, 25) << "from the next frame on it glides from its former weight";
  settle();
  EXPECT_NEAR(p.shape().strong, 60, 1e-3);

  strength.Value(30);
  EXPECT_EQ(p.shape().strong, 0) << "the other shape is flattened at once";
  EXPECT_LT(p.shape().weak, 1);
  t.frames(15);
  EXPECT_GT(p.shape().weak, 10);
  EXPECT_LT(p.shape().weak, 30);
  EXPECT_NEAR(p.scale(), 1.3f, 0.3f);
}

// Writes closer together than a glide: each stops the glide under way, so the body never shows
// both shapes at once and ends at the last target.
TEST_F(Body, NewStrengthStopsTheShapeGlideUnderWay) {
  Character p = player();
  strength.Value(30);
  t.frames(15);
  const float weakMidway = p.shape().weak;
  ASSERT_GT(weakMidway, 5);
  strength.Value(80);
  EXPECT_EQ(p.shape().weak, 0);
  bool bothUp = false;
  for (int i = 0; i < 10; ++i) {
    t.frame();
    bothUp |= p.shape().strong > 0 && p.shape().weak > 0;
  }
  strength.Value(20);
  for (int i = 0; i < 40; ++i) {
    t.frame();
    bothUp |= p.shape().strong > 0 && p.shape().weak > 0;
  }
  EXPECT_FALSE(bothUp);
  EXPECT_NEAR(p.shape().weak, 60, 1e-3);
  EXPECT_EQ(p.shape().strong, 0);
}

// The weak shape glides on from where the stopped glide left it, not from 0.
TEST_F(Body, StoppedGlideHandsOverItsWeight) {
  Character p = player();
  strength.Value(0);
  t.frames(15);
  const float midway = p.shape().weak;
  ASSERT_GT(midway, 20);
  ASSERT_LT(midway, 80);
  strength.Value(40);  // target 20, below where it stands
  t.frame();
  EXPECT_LT(p.shape().weak, midway);
  EXPECT_GT(p.shape().weak, 20) << "gliding down from the stopped glide's weight";
  settle();
  EXPECT_NEAR(p.shape().weak, 20, 1e-3);
}

// The scale likewise: a new strength mid-glide heads for the new target from the scale shown,
// with no older glide pulling it back toward the old one.
TEST_F(Body, NewStrengthTakesTheScaleOnFromWhereItIs) {
  Character p = player();
  strength.Value(0);  // from 1 toward 1 is no glide; go up first
  settle();
  strength.Value(100);
  t.frames(15);
  const float midway = p.scale();
  ASSERT_GT(midway, 1.2f);
  ASSERT_LT(midway, 1.8f);
  strength.Value(0);
  float previous = midway;
  for (int i = 0; i < 40; ++i) {
    t.frame();
    EXPECT_LE(p.scale(), previous) << "frame " << i << ": only down toward the new target";
    previous = p.scale();
  }
  EXPECT_NEAR(p.scale(), 1, 1e-4);
}

TEST_F(Body, RunStartShapesWithoutAWrite) {
  strength.Value(90);
  Character p = player();
  EXPECT_EQ(p.shape().strong, 0) << "an existing strength is not shown before the run starts";
  start.Invoke();
  settle();
  EXPECT_NEAR(p.shape().strong, 80, 1e-3);
  EXPECT_NEAR(p.scale(), 1.9f, 1e-4);
}

TEST_F(Body, InactiveBodyIgnoresTheStrengthUntilActiveAgain) {
  Character p = player();
  p.root->setActive(false);
  strength.Value(80);
  start.Invoke();
  settle();
  EXPECT_EQ(p.shape().strong, 0);
  EXPECT_EQ(p.scale(), 1);
  p.root->setActive(true);
  strength.Value(75);
  settle();
  EXPECT_NEAR(p.shape().strong, 50, 1e-3);
}

// A top of 0 has no proportion; the scale must still be a number.
TEST_F(Body, ZeroTopNeverWritesNaN) {
  maxMuscle.Value(0);
  Character p = player();
  for (float s : {0.0f, 10.0f, -3.0f}) {
    SCOPED_TRACE(s);
    strength.Value(s);
    settle();
    EXPECT_FALSE(std::isnan(p.scale()));
    EXPECT_EQ(p.scale(), s >= 0 ? 2.0f : 1.0f);
  }
}

// A scene reload mid-glide: the glides find their body gone and do nothing.
TEST_F(Body, GlidesOutliveTheirBodyHarmlessly) {
  Character p = player();
  strength.Value(80);
  t.frames(5);
  destroyNow(*p.root);
  settle();
  strength.Value(20);  // no one listens any more
  settle();
  EXPECT_TRUE(log.errors.empty()) << (log.errors.empty() ? "" : log.errors.front());
}

TEST_F(Body, MissingReferencesAreReportedAndSkipped) {
  SceneObject& bare = spawn(R"({"name": "Bare", "components": [{"type": "PlayerBodyManager", "_strength": {"asset": "Strength"}}]})");
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_THAT(log.errors[0], HasSubstr("\"Bare\": PlayerBodyManager is missing _mesh, _scaled, _maxMuscle, _minScale, _maxScale, _start"));
  strength.Value(80);
  settle();
  EXPECT_EQ(log.errors.size(), 1u);
  destroyNow(bare);
}

TEST_F(Body, SetBodyIsCallableByName) {
  const TypeInfo* info = TypeRegistry::global().find("PlayerBodyManager");
  ASSERT_NE(info, nullptr);
  const Operation* op = info->op("SetBody");
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->param, std::type_index(typeid(void)));
  strength.Value(70);
  Character p = player();
  op->call(CallTarget{p.root, p.root->getComponent<game::PlayerBodyManager>(), nullptr}, nullptr);
  settle();
  EXPECT_NEAR(p.shape().strong, 40, 1e-3);
}
