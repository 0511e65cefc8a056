/*
 * Checks the Extensions helpers for name paths, list access, component lookup and layers, with
 * weight on their limits: bad indexes, empty lists, null and out-of-range layers. The scene
 * helpers run on small hierarchies made in a TestWorld of the test's own, the list helpers on
 * plain vectors.
 */
#include <set>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scene/component.h"
#include "game/core/extensions.h"
#include "support/test_world.h"

using namespace Quellan;
using ::testing::ElementsAre;

namespace {
// Two empty types, so a lookup can succeed for one and fail for the other on the same hierarchy.
struct Marker : engine::Component {};
struct Other : engine::Component {};
}  // namespace

// The path runs from the object upwards, with the divider between names but not before the suffix.
// Coin is the third child of Panel, hence index 2. Root has no parent, so the divider has no
// effect on its path.
TEST(Extensions, GetNamePathRunsUpToTheRootAndEndsWithTheSiblingIndex) {
  engine::testing::TestWorld w;
  engine::SceneObject& root = w.make("Root");
  engine::SceneObject& canvas = w.make("Canvas");
  engine::SceneObject& panel = w.make("Panel", &canvas.transform());
  w.make("A", &panel.transform());
  w.make("B", &panel.transform());
  engine::SceneObject& coin = w.make("Coin", &panel.transform());
  EXPECT_EQ(Extensions::GetNamePath(coin, "_"), "Coin_Panel_Canvas__sibling_index-2");
  EXPECT_EQ(Extensions::GetNamePath(coin, " / "), "Coin / Panel / Canvas__sibling_index-2");
  for (const char* divider : {"_", "", "-"}) EXPECT_EQ(Extensions::GetNamePath(root, divider), "Root__sibling_index-0");
  EXPECT_EQ(Extensions::GetNamePath(canvas, "_"), "Canvas__sibling_index-1") << "roots count among the scene's roots";
}

TEST(Extensions, SwapExchangesOnlyTwoDistinctValidIndexes) {
  struct Case {
    int first, second;
    bool swapped;
  };
  // Valid indexes are 0 to 2, so 3 is just past the end. {2, 2} is in range but changes nothing
  // and reports false. Both successful cases swap 0 and 1, so one expected list serves them.
  const Case cases[] = {{0, 1, true}, {1, 0, true}, {2, 2, false}, {0, 3, false}, {-1, 0, false}, {0, -1, false}, {3, 0, false}};
  for (const Case& c : cases) {
    std::vector<std::string> list{"a", "b", "c"};
    EXPECT_EQ(Extensions::Swap(list, c.first, c.second), c.swapped) << c.first << "," << c.second;
    if (c.swapped) EXPECT_THAT(list, ElementsAre("b", "a", "c"));
    else EXPECT_THAT(list, ElementsAre("a", "b", "c"));
  }
}

// The fixed seed makes the draws repeatable, and 200 of them leave next to no chance of missing
// one of three items. The set sorts what was seen, so the order of drawing does not matter.
TEST(Extensions, GetRandomItemDrawsEveryIndexAndRefusesAnEmptyList) {
  engine::random::seed(3);
  std::vector<int> list{10, 20, 30};
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(Extensions::GetRandomItem(list));
  EXPECT_THAT(seen, ElementsAre(10, 20, 30));
  std::vector<int> one{5};
  EXPECT_EQ(&Extensions::GetRandomItem(one), &one[0]) << "a reference into the list";
  std::vector<int> none;
  EXPECT_THROW(Extensions::GetRandomItem(none), std::out_of_range);
}

// Markers are added from the top down, each nearer than the last, so the expected answer changes
// every time. The search begins at the given transform itself, as the marker on the leaf shows.
TEST(Extensions, GetFirstParentsComponentClimbsToTheNearestCarrier) {
  engine::testing::TestWorld w;
  engine::SceneObject& top = w.make("Top");
  engine::SceneObject& mid = w.make("Mid", &top.transform());
  engine::SceneObject& leaf = w.make("Leaf", &mid.transform());
  Marker& onTop = top.addComponent<Marker>();
  EXPECT_EQ(Extensions::GetFirstParentsComponent<Marker>(&leaf.transform()), &onTop);
  Marker& onMid = mid.addComponent<Marker>();
  EXPECT_EQ(Extensions::GetFirstParentsComponent<Marker>(&leaf.transform()), &onMid);
  Marker& onLeaf = leaf.addComponent<Marker>();
  EXPECT_EQ(Extensions::GetFirstParentsComponent<Marker>(&leaf.transform()), &onLeaf);
  EXPECT_EQ(Extensions::GetFirstParentsComponent<Other>(&leaf.transform()), nullptr);
  EXPECT_EQ(Extensions::GetFirstParentsComponent<Marker>(nullptr), nullptr);
}

// Layers run from 0 to 31, and both ends of the range are tried from outside. The range is checked
// before anything is written: after the recursive call with 32 throws, the grandchild still has
// 31.
TEST(Extensions, SetLayerReachesDescendantsOnlyWhenAsked) {
  engine::testing::TestWorld w;
  engine::SceneObject& top = w.make("Top");
  engine::SceneObject& child = w.make("Child", &top.transform());
  engine::SceneObject& grandchild = w.make("Grandchild", &child.transform());
  Extensions::SetLayer(top, 5, false);
  EXPECT_EQ(top.layer(), 5);
  EXPECT_EQ(child.layer(), 0);
  Extensions::SetLayer(top, 31, true);
  EXPECT_EQ(child.layer(), 31);
  EXPECT_EQ(grandchild.layer(), 31);
  EXPECT_THROW(Extensions::SetLayer(top, 32, true), std::out_of_range);
  EXPECT_THROW(Extensions::SetLayer(top, -1, false), std::out_of_range);
  EXPECT_EQ(grandchild.layer(), 31) << "nothing changed";
}
