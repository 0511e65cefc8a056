/*
 * Checks how a CharacterMover stands, slides, climbs, falls and is met by rays and bodies in a
 * small scene. Except in the last test, which leaves the mover alone, static boxes are built, the
 * mover is placed by its feet and drive() gives it a StepDriver that calls move() at every physics
 * step. steps() then runs the time, and the checks read the mover's position, velocity and
 * grounded flag. The distances rest on a step of 0.02 s: 50 steps at 3 m/s ask for 3 m.
 */
#include <gtest/gtest.h>

#include "physics_fixture.h"

using namespace engine;
using engine::testing::PhysicsScene;
using engine::testing::StepDriver;

namespace {

// Moves the mover at every physics step by a horizontal velocity and a constant fall (the runner's
// way: gravity × step length each step, no build-up).
void drive(CharacterMover& m, Vec3 horizontalSpeed) {
  m.object().addComponent<StepDriver>([&m, horizontalSpeed] {
    const float dt = m.world().clock().frameTime();
    // A step of 0.02 s asks for about 0.196 m down, also while the mover stands, so each move
    // meets the ground again.
    m.move(horizontalSpeed * dt + Vec3(0, -9.81f * dt, 0));
  });
}

}  // namespace

TEST(CharacterMover, StandsOnABox) {
  PhysicsScene s;
  s.staticBox("ground", Vec3(0, -1, 0), Vec3(4, 2, 4));
  CharacterMover& m = s.mover("hero", Vec3(0, 1, 0));
  drive(m, Vec3(0));
  s.steps(60);
  EXPECT_TRUE(m.isGrounded());
  EXPECT_NEAR(m.velocity().y, 0, 0.05f);
  const float feet = m.transform().position().y;
  EXPECT_GE(feet, 0) << "never sinks into the box";
  EXPECT_LT(feet, m.skinWidth() + 0.01f) << "rests a skin width above it";
}

TEST(CharacterMover, SlidesAlongAWallAndReportsTheBump) {
  PhysicsScene s;
  s.floor();
  SceneObject& wall = s.staticBox("wall", Vec3(2.5f, 1, 0), Vec3(1, 2, 40));
  CharacterMover& m = s.mover("hero", Vec3(0, 0.1f, 0));
  auto& probe = s.probe(m.object(), "hero");
  drive(m, Vec3(4, 0, 4));  // diagonally into the wall
  s.steps(100);             // 2 s: 8 m along z if the wall costs nothing
  const Vec3 p = m.transform().position();
  EXPECT_LE(p.x, 2 - 0.5f + 1e-3f) << "held back by the wall";
  EXPECT_GT(p.x, 2 - 0.5f - m.skinWidth() - 0.02f) << "pressed against it";
  EXPECT_NEAR(p.z, 8, 0.3f) << "slides on along the wall at full speed";
  bool bumpedWall = false;
  for (const MoverHit& h : probe.hits) {
    // The constant fall presses the mover onto the floor too, so hits on other colliders are
    // passed over.
    if (h.collider != wall.getComponent<Collider>()) continue;
    bumpedWall = true;
    EXPECT_NEAR(h.normal.x, -1, 1e-3f);
    EXPECT_NEAR(h.point.x, 2, 1e-2f);
    EXPECT_GT(h.moveDirection.x, 0);
  }
  EXPECT_TRUE(bumpedWall);
  EXPECT_TRUE(m.isGrounded());
}

TEST(CharacterMover, ClimbsStepsUpToStepOffsetOnly) {
  struct Case {
    float height;
    bool climbs;
  };
  // 0.28 and 0.32 bracket the step offset of 0.3, so a limit that is off by more than 0.02 fails
  // one of them.
  for (const Case c : {Case{0.1f, true}, Case{0.2f, true}, Case{0.28f, true}, Case{0.32f, false}, Case{0.36f, false}, Case{0.5f, false}}) {
    PhysicsScene s;
    s.floor();
    s.staticBox("step", Vec3(3, c.height / 2, 0), Vec3(2, c.height, 4));  // from x = 2 to 4
    CharacterMover& m = s.mover("hero", Vec3(0, 0.05f, 0));
    // The table fits this default only; a different one ends the test here.
    ASSERT_FLOAT_EQ(m.stepOffset(), 0.3f);
    drive(m, Vec3(3, 0, 0));
    // A climber ends near x = 3, still on the step, so its height can be compared with the step's
    // top.
    s.steps(50);  // 3 m
    const Vec3 p = m.transform().position();
    if (c.climbs) {
      EXPECT_GT(p.x, 2.5f) << "height " << c.height;
      EXPECT_NEAR(p.y, c.height + m.skinWidth(), 0.02f) << "height " << c.height;
    } else {
      EXPECT_LT(p.x, 2 - 0.5f + 1e-3f) << "height " << c.height;
      EXPECT_LT(p.y, m.skinWidth() + 0.02f) << "height " << c.height;
    }
    EXPECT_TRUE(m.isGrounded()) << "height " << c.height;
  }
}

TEST(CharacterMover, WalksUpAGentleSlopeButNotASteepOne) {
  struct Case {
    float degrees;
    bool climbs;
  };
  for (const Case c : {Case{25, true}, Case{60, false}}) {
    PhysicsScene s;
    s.floor();
    SceneObject& ramp = s.staticBox("ramp", Vec3(0), Vec3(4, 0.2f, 10));
    // Tilted about x so it rises toward +z, its low edge at the floor near z = 1.
    ramp.transform().setEulerAngles(Vec3(-c.degrees, 0, 0));
    const float halfLength = 5;
    const float rad = c.degrees * kDeg2Rad;
    // The box is centred on its origin, so the centre is set back from the low edge by half the
    // length along the slope and by half the thickness (0.1) across it. That puts the low edge of
    // the top face at exactly y = 0, with z = 1 - 0.1 × sin: about 0.96 at 25 degrees.
    ramp.transform().setPosition(Vec3(0, halfLength * std::sin(rad) - 0.1f * std::cos(rad), 1 + halfLength * std::cos(rad)));
    CharacterMover& m = s.mover("hero", Vec3(0, 0.05f, -1));
    drive(m, Vec3(0, 0, 3));
    s.steps(100);  // 5 m: 4 of them on the ramp if it can be climbed
    // Four metres along z on the 25 degree ramp are a rise of about 1.87, so 1.5 leaves a margin.
    // At 60 degrees a rise of 0.4 takes only 0.23 m.
    if (c.climbs) EXPECT_GT(m.transform().position().y, 1.5f) << c.degrees;
    else EXPECT_LT(m.transform().position().y, 0.4f) << c.degrees;
  }
}

TEST(CharacterMover, FallsOffAnEdge) {
  PhysicsScene s;
  s.staticBox("ledge", Vec3(0, -0.5f, 0), Vec3(4, 1, 4));  // top at 0, edge at x = 2
  CharacterMover& m = s.mover("hero", Vec3(0, 0.05f, 0));
  drive(m, Vec3(4, 0, 0));
  // 20 steps cover 1.6 m, short of the edge at 2.
  s.steps(20);
  EXPECT_TRUE(m.isGrounded());
  s.steps(40);
  EXPECT_FALSE(m.isGrounded());
  EXPECT_LT(m.transform().position().y, -2);
  EXPECT_NEAR(m.velocity().y, -9.81f, 0.01f) << "falls at the speed it is moved down";
}

TEST(CharacterMover, BodiesAndRaysMeetItsCapsule) {
  PhysicsScene s;
  s.floor();
  CharacterMover& m = s.mover("hero", Vec3(0, 0, 0));
  RaycastHit hit;
  // Cast before any step has run, so the mover must be found as soon as it is set up.
  ASSERT_TRUE(s.physics.raycast(Vec3(-5, 1, 0), Vec3(1, 0, 0), 10, kAllLayers, hit));
  EXPECT_EQ(hit.collider, &m);
  EXPECT_NEAR(hit.point.x, -0.5f, 5e-3f);
  SceneObject& ball = s.bodySphere("ball", Vec3(0, 3, 0), 0.3f);
  s.steps(60);
  // Without the capsule in its way the ball would reach the floor and rest at 0.3.
  EXPECT_GT(ball.transform().position().y, 2) << "it lands on the mover's head";
}
