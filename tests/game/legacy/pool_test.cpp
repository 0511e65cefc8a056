/*
 * Exercises a pool that hands out scene objects by tag. It makes its copies inactive, in the order
 * of its item list, and a request returns the first free copy of the tag or makes one more under
 * the item's root. The caller switches the copy on, and switching it off again is all it takes to
 * give it back. The tests compare object addresses to tell a reused copy from a new one.
 */
#include <gtest/gtest.h>

#include "engine/ui/unseen.h"
#include "game/legacy/object_pooler.h"
#include "legacy_fixture.h"

using namespace engine;
using game::legacy::AvoidFreezeFirstFx;
using game::legacy::ObjectPooler;

namespace {

// The tests address copies by this order: index 0 is the spark, 1 and 2 are the notices. Another
// item or amount shifts the indexes.
const char* const kPool = R"({"name": "Game", "children": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [{"name": "Notices"}]},
  {"name": "Effects"},
  {"name": "Pool", "components": [{"type": "ObjectPooler", "itemsToPool": [
    {"poolRoot": {"object": "Game/Effects"}, "initialAmountInPool": 1, "objectToPool": {"template": "spark"}},
    {"poolRoot": {"object": "Game/Canvas/Notices"}, "initialAmountInPool": 2, "objectToPool": {"template": "plus1"}}]}]}]})";

class Pool : public legacy_test::LegacyFixture {
 protected:
  // The templates have to be written before kPool is spawned, because its items refer to them by
  // name.
  Pool() { legacy_test::writePoolTemplates(files); }
  ObjectPooler& pool() { return *ObjectPooler::objectPoolerInstance; }
  SceneObject* at(size_t i) { return pool().pooledObjects.at(i).get(); }
};

TEST_F(Pool, BuildsEveryItemInOrderInactiveUnderItsRoot) {
  SceneObject& game = spawn(kPool);
  ASSERT_TRUE(ObjectPooler::objectPoolerInstance);
  ASSERT_EQ(pool().pooledObjects.size(), 3u);
  EXPECT_EQ(at(0)->tag(), "SwordHitPurple");
  EXPECT_EQ(at(1)->tag(), "+1");
  EXPECT_EQ(at(2)->tag(), "+1");
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(at(i)->activeSelf()) << i;
  EXPECT_EQ(at(0)->transform().parent(), game.transform().find("Effects"));
  EXPECT_EQ(at(1)->transform().parent(), game.transform().find("Canvas/Notices"));
}

TEST_F(Pool, HandsOutFreeCopiesInListOrderAndGrowsUnderTheItemsRootWhenShort) {
  SceneObject& game = spawn(kPool);
  SceneObject* first = pool().GetPooledObject("+1");
  ASSERT_EQ(first, at(1));
  EXPECT_FALSE(first->activeSelf()) << "handed out inactive: the caller places it first";
  // Without this the copy would still count as free, and the next request would return it again.
  first->setActive(true);
  SceneObject* second = pool().GetPooledObject("+1");
  ASSERT_EQ(second, at(2));
  second->setActive(true);

  SceneObject* third = pool().GetPooledObject("+1");
  ASSERT_NE(third, nullptr);
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  ASSERT_EQ(pool().pooledObjects.size(), 4u);
  EXPECT_EQ(at(3), third);
  EXPECT_EQ(third->tag(), "+1");
  EXPECT_FALSE(third->activeSelf());
  EXPECT_EQ(third->transform().parent(), game.transform().find("Canvas/Notices"))
      << "a copy made when short stays under the canvas, or the notice is never seen";

  // All three notices were in use. Freeing the one at index 1 makes it the only free copy, so no
  // fourth is made.
  first->setActive(false);
  EXPECT_EQ(pool().GetPooledObject("+1"), first) << "the first free copy in list order comes back";
}

TEST_F(Pool, AnUnknownOrInexactTagGetsNothingAndMakesNothing) {
  spawn(kPool);
  // The count of scene objects catches a copy that was made but never entered in the pool's list.
  const size_t objects = t.scene().objectCount();
  EXPECT_EQ(pool().GetPooledObject("Coin"), nullptr);
  EXPECT_EQ(pool().GetPooledObject("+"), nullptr);
  // One trailing space is enough to miss: the whole tag has to match, not its beginning.
  EXPECT_EQ(pool().GetPooledObject("+1 "), nullptr);
  EXPECT_EQ(pool().pooledObjects.size(), 3u);
  EXPECT_EQ(t.scene().objectCount(), objects);
}

TEST_F(Pool, ACopyUnderAHiddenParentCountsAsFree) {
  SceneObject& game = spawn(kPool);
  // The copy's own switch stays on and only its parent is hidden. The pool still returns it, so a
  // caller can receive a copy whose activeSelf() is already true.
  at(0)->setActive(true);
  game.transform().find("Effects")->object().setActive(false);
  EXPECT_EQ(pool().GetPooledObject("SwordHitPurple"), at(0));
}

// The warmed copies are drawn unseen; once back in the pool, their next showing is seen.
TEST_F(Pool, PrewarmShowsOneEffectAndOneNoticeForAFifthOfASecond) {
  spawn(kPool);
  auto* warm = spawn(R"({"name": "Warm", "components": [{"type": "AvoidFreezeFirstFx"}]})").getComponent<AvoidFreezeFirstFx>();
  const double dt = 1.0 / 16;  // exact in binary, so the 0.2 s boundary falls between frames
  t.frame(dt);
  ASSERT_EQ(warm->fx.get(), at(0));
  ASSERT_EQ(warm->fxUI.get(), at(1));
  EXPECT_TRUE(at(0)->activeSelf());
  EXPECT_TRUE(at(1)->activeSelf());
  EXPECT_TRUE(engine::ui::Unseen::covers(*at(0)));
  EXPECT_TRUE(engine::ui::Unseen::covers(*at(1)));
  t.frames(3, dt);  // 0.1875 s after the showing
  EXPECT_TRUE(at(0)->activeSelf());
  // This frame ends 0.25 s after the showing, the first frame end beyond 0.2 s, so both copies go
  // off together here.
  t.frame(dt);
  EXPECT_FALSE(at(0)->activeSelf());
  EXPECT_FALSE(at(1)->activeSelf());
  EXPECT_EQ(pool().pooledObjects.size(), 3u);
  EXPECT_EQ(pool().GetPooledObject("+1"), at(1)) << "back in the pool";
  at(1)->setActive(true);
  EXPECT_FALSE(engine::ui::Unseen::covers(*at(1))) << "a real showing is seen";
}

}  // namespace
