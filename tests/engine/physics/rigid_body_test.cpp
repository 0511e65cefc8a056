/*
 * Checks how a RigidBody answers forces, explosions, the kinematic switch and moves of its
 * transform. A test builds a scene, acts on a body through its component or its transform, and
 * compares velocity or position with the value from mechanics, in some cases before the next step,
 * because the effect must show at once. floatingBall() gives the force and explosion tests a body
 * without gravity or drag, so that the push alone changes its velocity. Times rest on a step of
 * 0.02 s: 25 steps are half a second.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "physics_fixture.h"

using namespace engine;
using engine::testing::PhysicsScene;

namespace {

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A weightless ball in empty space, in the world and at rest.
RigidBody& floatingBall(PhysicsScene& s, Vec3 at, float mass) {
  auto& body = *s.bodySphere("ball", at, 0.5f, mass).getComponent<RigidBody>();
  // Must come before the step below, which would otherwise give the ball about 0.196 m/s downward.
  body.setUseGravity(false);
  body.setDrag(0);
  s.steps(1);
  return body;
}

}  // namespace

TEST(RigidBody, EachForceModeChangesVelocityAsItsRuleSays) {
  struct Case {
    ForceMode mode;
    float mass;
    Vec3 input;
    Vec3 atOnce;     // velocity change before the step
    Vec3 afterStep;  // velocity change once the step ran
  };
  // Has to equal the world's physics step length, or the Force and Acceleration rows are wrong.
  const float dt = 0.02f;
  // Force and Impulse are divided by the mass, Acceleration and VelocityChange are not. A force of
  // 10 on 2 kg gives 5 m/s², which is 0.1 m/s after one step; an impulse of 10 on 2 kg gives 5 m/s
  // at once, and the step must not add it again.
  const Case cases[] = {
      {ForceMode::Force, 2, {10, 0, 0}, {0, 0, 0}, {10 / 2.0f * dt, 0, 0}},
      {ForceMode::Acceleration, 2, {0, 10, 0}, {0, 0, 0}, {0, 10 * dt, 0}},
      {ForceMode::Impulse, 2, {0, 0, 10}, {0, 0, 5}, {0, 0, 5}},
      {ForceMode::Impulse, 0.5f, {3, -1, 0}, {6, -2, 0}, {6, -2, 0}},
      {ForceMode::VelocityChange, 4, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    PhysicsScene s;
    RigidBody& body = floatingBall(s, Vec3(0), c.mass);
    const Vec3 v0 = body.velocity();
    body.addForce(c.input, c.mode);
    const std::string what = "mode " + std::to_string(int(c.mode)) + ", mass " + std::to_string(c.mass);
    expectNear(body.velocity() - v0, c.atOnce, 1e-5f, what + ", at once");
    s.steps(1);
    expectNear(body.velocity() - v0, c.afterStep, 1e-5f, what + ", after the step");
  }
}

TEST(RigidBody, ExplosionFallsOffWithDistanceAndStopsAtTheRadius) {
  struct Case {
    Vec3 body;
    float upwards;
    Vec3 expected;  // velocity change of a 1 kg body from an impulse of 10 at the origin, radius 5
  };
  const float up3 = std::sqrt(10.0f);  // body at (3, 0, 0), centre moved down to (0, -1, 0)
  // The push is 10 × (1 - distance / 5) away from the centre: 8 at distance 1, 5 at 2.5, 2 at 4.
  // In the last row the lowered centre makes the offset (3, 1, 0) and the distance 3.162, so the
  // push is about 3.68 and the velocity about (3.49, 1.16, 0).
  const Case cases[] = {
      {{1, 0, 0}, 0, {8, 0, 0}},
      {{0, 0, -2.5f}, 0, {0, 0, -5}},
      {{0, 4, 0}, 0, {0, 2, 0}},
      {{5, 0, 0}, 0, {0, 0, 0}},   // at the radius: nothing
      {{0, 0, 7}, 0, {0, 0, 0}},   // outside: nothing
      {{0, 0, 0}, 0, {0, 10, 0}},  // at the centre: straight up
      {{3, 0, 0}, 1, Vec3(3, 1, 0) / up3 * 10.0f * (1 - up3 / 5)},
  };
  for (const Case& c : cases) {
    PhysicsScene s;
    RigidBody& body = floatingBall(s, c.body, 1);
    body.addExplosionForce(10, Vec3(0), 5, c.upwards, ForceMode::Impulse);
    expectNear(body.velocity(), c.expected, 1e-4f,
               "body at " + std::to_string(c.body.x) + "," + std::to_string(c.body.y) + "," + std::to_string(c.body.z));
  }
}

TEST(RigidBody, KinematicBodyIgnoresGravityUntilReleased) {
  PhysicsScene s;
  SceneObject& o = s.bodyBox("crate", Vec3(0, 10, 0));
  auto& body = *o.getComponent<RigidBody>();
  body.setIsKinematic(true);
  s.steps(25);
  EXPECT_FLOAT_EQ(o.transform().position().y, 10) << "kinematic: gravity does not move it";
  EXPECT_NEAR(glm::length(body.velocity()), 0, 1e-6f);

  body.setIsKinematic(false);
  s.steps(25);  // half a second of free fall: 1.2 m
  // The tolerance covers the stepwise integration: with the velocity updated before the position,
  // 25 steps fall 1.275 m where the formula gives 1.226.
  EXPECT_NEAR(o.transform().position().y, 10 - 0.5f * 9.81f * 0.25f, 0.06f);
  EXPECT_NEAR(body.velocity().y, -9.81f * 0.5f, 0.01f);

  // The body is falling at about 4.9 m/s here, and none of that speed may carry on.
  body.setIsKinematic(true);
  const float y = o.transform().position().y;
  s.steps(10);
  EXPECT_FLOAT_EQ(o.transform().position().y, y) << "made kinematic again, it stops where it is";
}

TEST(RigidBody, AnImpulseRightAfterTheReleaseActsOnTheFreeBody) {
  // A ragdoll is released and thrown in one call: the impulse must not meet the frozen body.
  PhysicsScene s;
  SceneObject& o = s.bodySphere("thrown", Vec3(0, 5, 0), 0.5f, 4);
  auto& body = *o.getComponent<RigidBody>();
  body.setUseGravity(false);
  body.setIsKinematic(true);
  s.steps(2);
  body.setIsKinematic(false);
  // No step runs between the release and the impulse, so setIsKinematic(false) must restore the
  // mass by itself. The impulse of 8 on 4 kg then gives 2 m/s.
  body.addForce(Vec3(0, 0, 8), ForceMode::Impulse);
  expectNear(body.velocity(), Vec3(0, 0, 2), 1e-4f, "J/m at once");
  s.steps(1);
  expectNear(body.velocity(), Vec3(0, 0, 2), 1e-3f, "kept through the step");
}

TEST(RigidBody, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
  PhysicsScene s;
  s.floor();
  SceneObject& pusher = s.bodyBox("pusher", Vec3(-2, 0.5f, 0));
  pusher.getComponent<RigidBody>()->setIsKinematic(true);
  SceneObject& crate = s.bodyBox("crate", Vec3(0, 0.5f, 0));
  s.steps(10);
  // Only the transform is moved. After 60 steps the pusher has gone 2.4 m to x = 0.4 with its
  // front at 0.9, so a crate pushed ahead of it has its centre near 1.4.
  pusher.addComponent<engine::testing::StepDriver>([&] { pusher.transform().translate(Vec3(0.04f, 0, 0)); });  // 2 m/s
  s.steps(60);
  EXPECT_NEAR(pusher.getComponent<RigidBody>()->velocity().x, 2, 0.05f) << "velocity derived from the motion";
  EXPECT_GT(crate.transform().position().x, 0.8f) << "the crate was pushed along";
}

TEST(RigidBody, SettlesAndSleepsOnTheFloor) {
  PhysicsScene s;
  s.floor();
  SceneObject& crate = s.bodyBox("crate", Vec3(0, 2, 0));
  s.steps(250);
  auto& body = *crate.getComponent<RigidBody>();
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
  EXPECT_TRUE(body.isSleeping());
  body.addForce(Vec3(0, 3, 0), ForceMode::VelocityChange);
  // Checked without a step in between: the push itself has to wake the body.
  EXPECT_FALSE(body.isSleeping()) << "a push wakes it";
}

TEST(RigidBody, MovingTheTransformByHandTeleportsADynamicBody) {
  PhysicsScene s;
  SceneObject& o = s.bodyBox("crate", Vec3(0, 5, 0));
  s.steps(5);
  o.transform().setPosition(Vec3(3, 20, 0));
  s.steps(1);
  EXPECT_NEAR(o.transform().position().x, 3, 1e-4f);
  // The crate has been falling for five steps and may keep that speed: the sixth step moves it
  // about 0.024 m, within the tolerance.
  EXPECT_NEAR(o.transform().position().y, 20, 0.05f);
}
