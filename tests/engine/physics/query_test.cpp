/*
 * Checks what a ray cast finds and which layers collide. The ray tests place colliders at known
 * spots, cast through PhysicsWorld::raycast and compare collider, distance and normal with
 * worked-out numbers, or with Bullet's own ray test on the same world. The layer tests give the
 * world a LayerMatrix, read from JSON or built in code, and judge it by whether a box stays on the
 * floor and by what its probe writes to the journal. One test reads JSON alone: the shipped file,
 * then broken entries with the exact message each must raise.
 */
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/data/content_error.h"
#include "engine/physics/bullet_math.h"
#include "physics_fixture.h"

using namespace engine;
using engine::testing::PhysicsScene;

TEST(Raycast, HitsTheNearestColliderInTheMask) {
  PhysicsScene s;
  SceneObject& near = s.staticBox("near", Vec3(0, 0, 3), Vec3(1));
  near.setLayer(3);
  SceneObject& far = s.staticBox("far", Vec3(0, 0, 6), Vec3(1));
  far.setLayer(5);
  SceneObject& sensor = s.staticBox("sensor", Vec3(0, 0, 1.5f), Vec3(1), true);
  sensor.setLayer(3);
  SceneObject& crate = s.bodyBox("crate", Vec3(0, 0, 9));
  // Without gravity the crate is still at z = 9 when the rays are cast, so its near face is at
  // 8.5.
  crate.getComponent<RigidBody>()->setUseGravity(false);
  crate.setLayer(7);
  s.steps(1);

  struct Case {
    uint32_t mask;
    bool triggers;
    const char* hit;  // nullptr: nothing
    float distance;
  };
  // The boxes are 1 deep, so each distance is the centre's z minus 0.5. The sensor stands in front
  // of the near box on the same layer: mask 1 << 3 gives the near box at 2.5 without triggers and
  // the sensor at 1 with them.
  const Case cases[] = {
      {kAllLayers, false, "near", 2.5f}, {1u << 3, false, "near", 2.5f}, {1u << 5, false, "far", 5.5f}, {1u << 7, false, "crate", 8.5f},
      {1u << 3, true, "sensor", 1},      {1u << 4, false, nullptr, 0},   {0, true, nullptr, 0},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    // The direction has length 2 on purpose: distances must still come back in world units, not in
    // multiples of the direction.
    const bool got = s.physics.raycast(Vec3(0), Vec3(0, 0, 2), 100, c.mask, hit, c.triggers);
    ASSERT_EQ(got, c.hit != nullptr) << "mask " << c.mask;
    if (!got) continue;
    EXPECT_EQ(hit.collider->object().name(), c.hit) << "mask " << c.mask;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << "mask " << c.mask;
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    // Only the crate has a RigidBody; a hit on a collider without one must report a null body.
    EXPECT_EQ(hit.body, c.hit == std::string("crate") ? crate.getComponent<RigidBody>() : nullptr);
  }
  RaycastHit hit;
  EXPECT_FALSE(s.physics.raycast(Vec3(0), Vec3(0, 0, 1), 2, kAllLayers, hit)) << "the near box is beyond 2";
}

TEST(LayerMatrix, IgnoredLayersPassThroughEachOther) {
  struct Case {
    const char* ignore;
    bool falls;
  };
  // The pair is given once by number and once by name. The last case ignores each layer against
  // itself only, so 3 still meets 7 and the box lands.
  for (const Case c : {Case{R"([[3, 7]])", true}, Case{R"([["Ground", "Bot"]])", true}, Case{R"([[3, 3], [7, 7]])", false}}) {
    PhysicsScene s;
    s.physics.loadLayerMatrix(
        nlohmann::json::parse(std::string(R"({"layerNames": {"3": "Ground", "7": "Bot"}, "ignore": )") + c.ignore + "}"));
    s.floor().setLayer(3);
    SceneObject& bot = s.bodyBox("bot", Vec3(0, 1, 0));
    bot.setLayer(7);
    s.probe(bot, "bot");
    s.steps(60);
    if (c.falls) {
      // 60 steps are 1.2 s, enough to fall about 7 m, so a box that passes the floor is far below
      // -1.
      EXPECT_LT(bot.transform().position().y, -1) << c.ignore;
      EXPECT_TRUE(s.journal.take().empty()) << "no contact at all";
    } else {
      EXPECT_NEAR(bot.transform().position().y, 0.5f, 0.02f) << c.ignore;
    }
  }
}

TEST(LayerMatrix, ALayerChangeTakesEffectAtTheNextStep) {
  PhysicsScene s;
  LayerMatrix m;
  // The floor and the crate both start on layer 0, which still meets itself; only the pair 0 and 9
  // is cut.
  m.setCollides(0, 9, false);
  s.physics.setLayers(m);
  s.floor();
  SceneObject& crate = s.bodyBox("crate", Vec3(0, 0.5f, 0));
  s.probe(crate, "crate");
  s.steps(30);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
  // The crate already rests on the floor here, so the change has to end a standing contact and let
  // the box drop, not just keep new contacts from forming.
  crate.setLayer(9);
  s.steps(30);
  EXPECT_LT(crate.transform().position().y, -0.5f);
  // The whole journal is compared, so a second begin or a missing end fails as well.
  EXPECT_THAT(s.journal.take(), ::testing::ElementsAre("crate:begin:floor", "crate:end:floor"));
}

TEST(LayerMatrix, ReadsTheContentFileAndReportsBadEntries) {
  std::ifstream in(std::string(BD_SOURCE_DIR) + "/content/physics.json");
  ASSERT_TRUE(in) << "content/physics.json";
  const LayerMatrix m = LayerMatrix::fromJson(nlohmann::json::parse(in), "content/physics.json");
  // The shipped file names the game's layers and the pairs that never meet; a layer it leaves out
  // of every pair meets every layer.
  EXPECT_EQ(m.row(31), kAllLayers);
  EXPECT_EQ(m.layerOf("Default"), 0);

  struct Case {
    const char* json;
    const char* message;
  };
  // Each message gives the file name passed in, the JSON pointer of the bad entry and then the
  // problem. Pointers count from 0: /ignore/0/1 is the second layer of the first pair.
  const Case cases[] = {
      {R"({"ignore": [[3, 32]]})", "content/physics.json: /ignore/0/1: layer 32 is not in 0..31"},
      {R"({"ignore": [["Bots", 1]]})", "content/physics.json: /ignore/0/0: no layer named \"Bots\""},
      {R"({"ignore": [[1]]})", "content/physics.json: /ignore/0: expected a pair of layers, such as [3, 7]"},
      {R"({"layerNames": {"40": "X"}})", "content/physics.json: /layerNames/40: \"40\" is not a layer number in 0..31"},
      {R"({"layers": {}})", "content/physics.json: /layers: unknown key (expected \"layerNames\" or \"ignore\")"},
  };
  for (const Case& c : cases) {
    try {
      LayerMatrix::fromJson(nlohmann::json::parse(c.json), "content/physics.json");
      // Reached only when fromJson did not throw; without it, accepted bad input would pass
      // unnoticed.
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const ContentError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Ray casts work our primitives out exactly, where Bullet's own ray test runs an iterative convex
// cast that stops within a centimetre or so: they must agree on what is hit, where, and which way
// the surface faces, but for rays that graze an edge within that tolerance.
TEST(Raycast, AgreesWithBulletsOwnTestOnEveryKindOfShape) {
  PhysicsScene s;
  SceneObject& box = s.staticBox("box", Vec3(0, 0, 0), Vec3(2, 1, 3));
  box.transform().setRotation(glm::angleAxis(0.5f, glm::normalize(Vec3(1, 2, 0))));
  SceneObject& ball = s.t.make("ball");
  ball.transform().setPosition(Vec3(4, 1, 0));
  ball.addComponent<SphereCollider>().setRadius(0.8f);
  // One capsule along each local axis, at z = -3, 0 and 3, turned by 0.3, 0.6 and 0.9 radians.
  for (int axis = 0; axis < 3; ++axis) {
    SceneObject& pill = s.t.make("pill" + std::to_string(axis));
    pill.transform().setPosition(Vec3(-4, 0.5f, 3.0f * float(axis - 1)));
    pill.transform().setRotation(glm::angleAxis(0.3f * float(axis + 1), Vec3(0, 0, 1)));
    auto& capsule = pill.addComponent<CapsuleCollider>();
    capsule.setDirection(axis);
    capsule.setRadius(0.4f);
    capsule.setHeight(2);
  }
  SceneObject& crate = s.bodyBox("crate", Vec3(0, 4, 0), Vec3(1, 0.5f, 0.5f));
  crate.getComponent<RigidBody>()->setUseGravity(false);
  crate.transform().setRotation(glm::angleAxis(0.7f, Vec3(0, 1, 0)));
  // The knob has no RigidBody of its own and hangs under a turned crate, so the rays also meet a
  // shape set off from its parent.
  SceneObject& knob = s.t.make("knob", &crate.transform());
  knob.transform().setLocalPosition(Vec3(0.8f, 0.3f, 0));
  knob.addComponent<SphereCollider>().setRadius(0.3f);
  s.steps(1);

  uint32_t seed = 12345;
  // A fixed seed gives the same sequence at every run, so a failure can be repeated. The unsigned
  // product wraps modulo 2^32, and the upper 24 bits fit a float exactly, which keeps the result
  // from lo up to, but not including, hi before rounding.
  auto random = [&](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
  };
  const int rays = 400;
  int hits = 0, grazing = 0;
  for (int i = 0; i < rays; ++i) {
    // From outside everything, towards somewhere among the shapes.
    const Vec3 from = glm::normalize(Vec3(random(-1, 1), random(-1, 1), random(-1, 1))) * 12.0f;
    // These repeat the positions set above and must change with them. The knob has no entry; it is
    // met by rays spread around the crate.
    const Vec3 centres[] = {{0, 0, 0}, {4, 1, 0}, {-4, 0.5f, -3}, {-4, 0.5f, 0}, {-4, 0.5f, 3}, {0, 4, 0}};
    const Vec3 target = centres[i % 6] + Vec3(random(-1.5f, 1.5f), random(-1.5f, 1.5f), random(-1.5f, 1.5f));
    const Vec3 dir = glm::normalize(target - from);
    const float length = 30;
    RaycastHit ours;
    const bool got = s.physics.raycast(from, dir, length, kAllLayers, ours);
    btCollisionWorld::ClosestRayResultCallback theirs(physics_detail::toBt(from), physics_detail::toBt(from + dir * length));
    // All bits are set in both, so Bullet's group and mask test does not leave out shapes because
    // of their layers.
    theirs.m_collisionFilterGroup = theirs.m_collisionFilterMask = -1;
    s.physics.bullet().rayTest(theirs.m_rayFromWorld, theirs.m_rayToWorld, theirs);
    // A ray that only one of the two tests sees hit counts as grazing; one that both miss counts
    // nowhere.
    if (got != theirs.hasHit()) {
      ++grazing;
      continue;
    }
    if (!got) continue;
    // Bullet reports the hit as a fraction of the segment, so 0.25 of 30 is a distance of 7.5.
    const float theirDistance = float(theirs.m_closestHitFraction) * length;
    const btVector3& n = theirs.m_hitNormalWorld;
    const float facing = glm::dot(ours.normal, glm::normalize(Vec3(n.x(), n.y(), n.z())));
    // A dot product of 0.95 lets the normals differ by about 18 degrees.
    if (std::abs(ours.distance - theirDistance) > 0.02f || facing < 0.95f) {
      ++grazing;  // near an edge, where Bullet's answer is the rougher one
      continue;
    }
    ++hits;
  }
  // Of 400 rays more than 80 must hit in agreement, and at most 10 may count as grazing.
  EXPECT_GT(hits, rays / 5) << "the rays meet the shapes often enough to mean something";
  EXPECT_LE(grazing, rays / 40) << grazing << " of " << hits + grazing;
}

// Exact answers, one shape kind each: the distance to the surface and its normal there.
TEST(Raycast, FindsTheSurfaceOfEachShapeExactly) {
  PhysicsScene s;
  SceneObject& ball = s.t.make("ball");
  ball.transform().setPosition(Vec3(0, 0, 10));
  ball.addComponent<SphereCollider>().setRadius(0.5f);
  SceneObject& pill = s.t.make("pill");  // lying along x, its round side up
  pill.transform().setPosition(Vec3(10, 0, 0));
  auto& capsule = pill.addComponent<CapsuleCollider>();
  capsule.setDirection(0);
  capsule.setRadius(0.5f);
  capsule.setHeight(3);
  SceneObject& tilted = s.staticBox("tilted", Vec3(0, 0, -10), Vec3(2));
  tilted.transform().setRotation(glm::angleAxis(glm::radians(45.0f), Vec3(0, 1, 0)));
  struct Case {
    Vec3 from, dir;
    const char* hit;
    float distance;
    Vec3 normal;
  };
  const float diagonal = std::sqrt(2.0f);
  // Off-centre rays follow Pythagoras: 0.3 beside the ball's centre the surface is sqrt(0.25 -
  // 0.09) = 0.4 before it, at 9.6. The pill's core runs from x = 9 to 11, so x = 11.2 meets the
  // cap 0.2 past its end. The tilted box turns an edge to the ray, at 10 - 1.414; half a unit to
  // the side its 45 degree face lies 0.5 further back, at about 9.086.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, "ball", 9.5f, {0, 0, -1}},
      {{0, 0.3f, 0}, {0, 0, 1}, "ball", 10 - std::sqrt(0.25f - 0.09f), glm::normalize(Vec3(0, 0.3f, -std::sqrt(0.16f)))},
      {{10, 5, 0}, {0, -1, 0}, "pill", 4.5f, {0, 1, 0}},                                                                   // the side
      {{11.2f, 5, 0}, {0, -1, 0}, "pill", 5 - std::sqrt(0.25f - 0.04f), glm::normalize(Vec3(0.2f, std::sqrt(0.21f), 0))},  // a cap
      {{14, 0, 0}, {-1, 0, 0}, "pill", 2.5f, {1, 0, 0}},  // the end of a cap
      {{0.5f, 0, 0}, {0, 0, -1}, "tilted", 10 - diagonal + 0.5f, glm::normalize(Vec3(1, 0, 1))},
  };
  s.steps(1);
  for (const Case& c : cases) {
    RaycastHit hit;
    ASSERT_TRUE(s.physics.raycast(c.from, c.dir, 50, kAllLayers, hit)) << c.hit;
    EXPECT_EQ(hit.collider->object().name(), c.hit);
    EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.hit;
    // 0.9999 allows the normals to differ by about 0.8 degrees.
    EXPECT_GT(glm::dot(hit.normal, c.normal), 0.9999f) << c.hit;
  }
}
