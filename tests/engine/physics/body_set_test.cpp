#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/physics/body_set.h"
#include "engine/physics/rigid_body.h"

using namespace engine;
using engine::physics_detail::BodySet;
using engine::physics_detail::BodyState;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The simulated list's order is the order bodies are stepped and written back in, so it must
// survive bodies leaving from the middle and a kinematic switch, which re-adds a body to Bullet
// without taking it out of the list.
TEST(BodySet, MembershipFollowsStateAndTheSimulatedOrderIsKept) {
  RigidBody a, b, c, d;
  BodySet set;
  for (RigidBody* x : {&a, &b, &c}) set.setState(*x, BodyState::Dynamic);
  set.setState(d, BodyState::Parked);
  EXPECT_THAT(set.simulated(), ElementsAre(&a, &b, &c));
  EXPECT_TRUE(set.unsorted());

  set.setState(b, BodyState::Parked);
  set.setState(a, BodyState::Kinematic);
  EXPECT_THAT(set.simulated(), ElementsAre(&a, &c));
  EXPECT_THAT(set.parked(), ElementsAre(&d, &b));

  set.setState(d, BodyState::Dynamic);
  set.setState(c, BodyState::Absent);
  set.setState(b, BodyState::Absent);
  EXPECT_THAT(set.simulated(), ElementsAre(&a, &d));
  EXPECT_THAT(set.parked(), IsEmpty());
  set.check();

  // Leaving and coming back in one go puts a body last, as a new one.
  set.setState(a, BodyState::Parked);
  set.setState(a, BodyState::Kinematic);
  EXPECT_THAT(set.simulated(), ElementsAre(&d, &a));
  set.check();
  for (RigidBody* x : {&a, &d}) set.setState(*x, BodyState::Absent);
}
