#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "physics_fixture.h"

using namespace engine;
using engine::testing::PhysicsScene;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// A crate on the floor, with a sensor beside it in a static zone: out of the simulation it meets
// nothing, falls from nothing and is hit by no ray; back in, it starts where its object is now, at
// rest, and a push given at once acts on it.
TEST(OutOfTheSimulation, ABodyMeetsNothingUntilItComesBackWhereItsObjectIs) {
  PhysicsScene s;
  s.floor();
  s.staticBox("zone", Vec3(2, 0.5f, 0), Vec3(1), true);
  SceneObject& crate = s.bodyBox("crate", Vec3(0, 0.5f, 0));
  SceneObject& sensor = s.t.make("sensor", &crate.transform());
  sensor.transform().setLocalPosition(Vec3(2, 0, 0));
  auto& sphere = sensor.addComponent<SphereCollider>();
  sphere.setRadius(0.2f);
  sphere.setIsTrigger(true);
  s.probe(crate, "crate");
  auto& body = *crate.getComponent<RigidBody>();
  s.steps(5);
  EXPECT_THAT(s.journal.take(), UnorderedElementsAre("crate:begin:floor", "crate:enter:zone"));
  body.setVelocity(Vec3(0, 0, 1));

  body.setSimulated(false);
  EXPECT_EQ(body.velocity(), Vec3(0));
  s.steps(1);
  EXPECT_THAT(s.journal.take(), UnorderedElementsAre("crate:end:floor", "crate:leave:zone"));
  EXPECT_EQ(s.physics.stats().bodies, 0);
  EXPECT_EQ(s.physics.stats().bodiesOut, 1);
  crate.transform().setPosition(Vec3(0, 2, 0));
  body.addForce(Vec3(0, 0, 10), ForceMode::VelocityChange);
  s.steps(20);
  EXPECT_EQ(crate.transform().position(), Vec3(0, 2, 0)) << "neither gravity nor the push moved it";
  EXPECT_EQ(body.velocity(), Vec3(0));
  EXPECT_EQ(crate.getComponent<Collider>()->attachedBody(), &body) << "its collider is still its own, not static";
  RaycastHit hit;
  EXPECT_FALSE(s.physics.raycast(Vec3(0, 2, -5), Vec3(0, 0, 1), 10, kAllLayers, hit, true));
  EXPECT_TRUE(s.journal.take().empty());

  body.setSimulated(true);
  body.addForce(Vec3(0, 3, 0), ForceMode::Impulse);
  EXPECT_NEAR(body.velocity().y, 3, 1e-5f) << "the push given in the same frame";
  ASSERT_TRUE(s.physics.raycast(Vec3(0, 2, -5), Vec3(0, 0, 1), 10, kAllLayers, hit));
  EXPECT_EQ(hit.body, &body);
  s.steps(1);
  EXPECT_EQ(crate.transform().position().x, 0);
  EXPECT_NEAR(crate.transform().position().y, 2 + (3 - 9.81f * s.dt()) * s.dt(), 1e-4f) << "from where its object was";
  s.steps(100);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f) << "fell onto the floor again";
  EXPECT_THAT(s.journal.take(), UnorderedElementsAre("crate:begin:floor", "crate:enter:zone"));
}

// A neck between two bodies that start out of the simulation (a frozen ragdoll moved by its
// animation): it holds nothing while either end is out, and holds both once they are back.
TEST(OutOfTheSimulation, JointsFollowTheirBodiesOutAndBackIn) {
  PhysicsScene s;
  s.floor();
  SceneObject& torso = s.bodyBox("torso", Vec3(0, 2, 0), Vec3(0.4f, 0.6f, 0.3f));
  SceneObject& head = s.bodyBox("head", Vec3(0, 2.5f, 0), Vec3(0.25f));
  auto& torsoBody = *torso.getComponent<RigidBody>();
  auto& headBody = *head.getComponent<RigidBody>();
  auto& neck = head.addComponent<ConeTwistJoint>();
  neck.setAnchor(Vec3(0, -0.2f, 0));
  neck.setAxis(Vec3(0, 1, 0));
  neck.setSwingAxis(Vec3(1, 0, 0));
  neck.setConnectedBody(&torsoBody);
  torsoBody.setSimulated(false);
  headBody.setSimulated(false);
  s.steps(10);
  EXPECT_FALSE(neck.isBuilt());
  for (SceneObject* o : {&torso, &head}) o->transform().translate(Vec3(3, 1, 0));
  s.steps(10);
  EXPECT_NEAR(head.transform().position().y, 3.5f, 1e-5f) << "moved by hand, not by physics";

  torsoBody.setSimulated(true);
  s.steps(1);
  EXPECT_FALSE(neck.isBuilt()) << "the head is still out";
  headBody.setSimulated(true);
  EXPECT_TRUE(neck.isBuilt());
  s.steps(150);
  EXPECT_LT(torso.transform().position().y, 0.5f);
  EXPECT_LT(glm::length(head.transform().transformPoint(Vec3(0, -0.2f, 0)) - torso.transform().transformPoint(Vec3(0, 0.3f, 0))), 0.05f)
      << "the neck holds";

  // Put back out of place, the head is pulled to the neck it was built with.
  headBody.setSimulated(false);
  EXPECT_FALSE(neck.isBuilt());
  head.transform().translate(Vec3(0, 0.3f, 0));
  headBody.setSimulated(true);
  EXPECT_TRUE(neck.isBuilt());
  s.steps(100);
  EXPECT_LT(glm::length(head.transform().transformPoint(Vec3(0, -0.2f, 0)) - torso.transform().transformPoint(Vec3(0, 0.3f, 0))), 0.05f);
}

// A body out of the simulation may be switched off, come back, or go for good with its joint and
// its trigger, and stays out until it is put back.
TEST(OutOfTheSimulation, SurvivesDeactivationAndDestruction) {
  PhysicsScene s;
  s.floor();
  SceneObject& crate = s.bodyBox("crate", Vec3(0, 2, 0));
  SceneObject& lid = s.bodyBox("lid", Vec3(0, 3, 0), Vec3(1, 0.2f, 1));
  auto& hinge = lid.addComponent<HingeJoint>();
  hinge.setConnectedBody(crate.getComponent<RigidBody>());
  SceneObject& sensor = s.t.make("sensor", &crate.transform());
  auto& sphere = sensor.addComponent<SphereCollider>();
  sphere.setIsTrigger(true);
  auto& body = *crate.getComponent<RigidBody>();
  s.steps(1);
  const float y = crate.transform().position().y;
  body.setSimulated(false);
  crate.setActive(false);
  s.steps(1);
  crate.setActive(true);
  s.steps(5);
  EXPECT_FALSE(body.isSimulated());
  EXPECT_EQ(s.physics.stats().bodiesOut, 1);
  EXPECT_EQ(crate.transform().position().y, y);
  EXPECT_FALSE(hinge.isBuilt());
  destroyNow(lid);
  s.steps(1);
  body.setSimulated(true);
  s.steps(100);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
  body.setSimulated(false);
  destroyNow(crate);
  s.steps(1);
  EXPECT_EQ(s.physics.stats().bodiesOut, 0);
  EXPECT_EQ(s.physics.stats().bodies, 0);
}
