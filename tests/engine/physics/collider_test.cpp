/*
 * Checks that colliders keep their size, their place and their owning body in step with a scene
 * that changes around them. The tests build a small scene, then move or scale transforms or switch
 * bodies on and off, and ask through ray casts or the collider itself what the simulation now
 * sees. A newly added shape can be hit by a ray without any step, but changes made later are given
 * at least one physics step before they are checked.
 */
#include <gtest/gtest.h>

#include "physics_fixture.h"

using namespace engine;
using engine::testing::PhysicsScene;
using engine::testing::StepDriver;

// Sizes follow the transform's lossy scale, parents' included; a ray along −x from x = 5 finds
// the collider's +x face.
TEST(Colliders, ScaleWithTheirTransforms) {
  struct Case {
    const char* what;
    Vec3 parentScale;
    Vec3 scale;
    Vec3 localPosition;
    std::function<void(SceneObject&)> add;
    float expectedX;
  };
  // The expected x is the shape's centre plus its half extent, both scaled. The offset box has its
  // centre at 0.5 * 2 = 1 and a half width of 1, giving 2. The sphere takes the largest axis
  // scale, 0.5 * 3 = 1.5. Under the parent of scale 2, the box sits at 1 * 2 = 2 with a half width
  // of 1, giving 3.
  const Case cases[] = {
      {"box", Vec3(1), Vec3(2, 1, 1), Vec3(0), [](SceneObject& o) { o.addComponent<BoxCollider>(); }, 1},
      {"box with centre", Vec3(1), Vec3(2, 1, 1), Vec3(0),
       [](SceneObject& o) { o.addComponent<BoxCollider>().setCenter(Vec3(0.5f, 0, 0)); }, 2},
      {"sphere", Vec3(1), Vec3(1, 3, 1), Vec3(0), [](SceneObject& o) { o.addComponent<SphereCollider>(); }, 1.5f},
      {"capsule along x", Vec3(1), Vec3(2, 1, 1), Vec3(0),
       [](SceneObject& o) {
         auto& c = o.addComponent<CapsuleCollider>();
         c.setDirection(0);
       },
       2},
      {"box under a scaled parent", Vec3(2), Vec3(1), Vec3(1, 0, 0), [](SceneObject& o) { o.addComponent<BoxCollider>(); }, 3},
  };
  for (const Case& c : cases) {
    PhysicsScene s;
    SceneObject& parent = s.t.make("parent");
    parent.transform().setLocalScale(c.parentScale);
    SceneObject& o = s.t.make("shape", &parent.transform());
    o.transform().setLocalScale(c.scale);
    o.transform().setLocalPosition(c.localPosition);
    c.add(o);
    RaycastHit hit;
    ASSERT_TRUE(s.physics.raycast(Vec3(5, 0, 0), Vec3(-1, 0, 0), 10, kAllLayers, hit)) << c.what;
    EXPECT_NEAR(hit.point.x, c.expectedX, 5e-3f) << c.what;

    // Scaled again at run time, the shape follows at the next step.
    parent.transform().setLocalScale(c.parentScale * 0.5f);
    s.steps(1);
    ASSERT_TRUE(s.physics.raycast(Vec3(5, 0, 0), Vec3(-1, 0, 0), 10, kAllLayers, hit)) << c.what;
    // Halving the parent's scale halves offset and size alike, so the last case goes from 3 to
    // 1.5.
    EXPECT_NEAR(hit.point.x, c.expectedX * 0.5f, 5e-3f) << c.what << ", rescaled";
  }
}

TEST(Colliders, AStaticColliderMovedByItsTransformPushesWhatItMeets) {
  PhysicsScene s;
  s.floor();
  SceneObject& crate = s.bodyBox("crate", Vec3(0, 0.5f, 0));
  // Long enough for the crate to fall asleep, so that the wall has to wake it and not merely push
  // it.
  s.steps(200);
  ASSERT_TRUE(crate.getComponent<RigidBody>()->isSleeping());
  // The centre travels from x = -2 to 0.4, which takes the leading face to 0.65; a crate pushed
  // ahead of it must end up beyond 0.5.
  SceneObject& wall = s.staticBox("wall", Vec3(-2, 1, 0), Vec3(0.5f, 2, 2));
  wall.addComponent<StepDriver>([&wall] { wall.transform().translate(Vec3(0.03f, 0, 0)); });
  s.steps(80);  // 2.4 m: the wall ends up where the crate was
  EXPECT_GT(crate.transform().position().x, 0.5f) << "woken and pushed along";
  RaycastHit hit;
  // Cast at a height of 1.5, above the crate's top at about 1, so that only the wall can be in the
  // way.
  ASSERT_TRUE(s.physics.raycast(Vec3(wall.transform().position().x, 1.5f, 5), Vec3(0, 0, -1), 10, 1u << 0, hit));
  EXPECT_EQ(hit.collider, wall.getComponent<Collider>()) << "ray casts see it where it went";
}

TEST(Colliders, BodiesFindTheNearestBodyAboveThemAndLetGoWhenItGoes) {
  PhysicsScene s;
  SceneObject& outer = s.t.make("outer");
  outer.addComponent<RigidBody>();
  SceneObject& inner = s.t.make("inner", &outer.transform());
  auto& innerBody = inner.addComponent<RigidBody>();
  // The shape's object has no body of its own, so its owner is looked for up the parent chain:
  // inner first, then outer.
  auto& shape = s.t.make("shape", &inner.transform()).addComponent<BoxCollider>();
  s.steps(1);
  EXPECT_EQ(shape.attachedBody(), &innerBody);
  innerBody.setEnabled(false);
  s.steps(1);
  EXPECT_EQ(shape.attachedBody(), outer.getComponent<RigidBody>());
  outer.getComponent<RigidBody>()->setEnabled(false);
  s.steps(1);
  EXPECT_EQ(shape.attachedBody(), nullptr) << "static now";
  innerBody.setEnabled(true);
  s.steps(1);
  EXPECT_EQ(shape.attachedBody(), &innerBody);
  // Letting go and attaching again must not list the collider twice.
  EXPECT_EQ(innerBody.colliders().size(), 1u);
}

// A glove on a hand below an arm's body: the animation moves the hand, the collider follows it in
// the body's compound; moving the arm itself carries the glove along.
TEST(Colliders, ACollidersPlaceInItsBodyFollowsTheObjectsBetween) {
  PhysicsScene s;
  SceneObject& arm = s.t.make("arm");
  auto& body = arm.addComponent<RigidBody>();
  // Kinematic, so gravity leaves the arm where the test puts it.
  body.setIsKinematic(true);
  SceneObject& hand = s.t.make("hand", &arm.transform());
  SceneObject& glove = s.t.make("glove", &hand.transform());
  glove.addComponent<SphereCollider>().setRadius(0.25f);
  s.steps(1);
  // Gives the x of the first surface met by a ray along +x at height y, or -100 for a miss. It
  // finds the sphere's -x side, hence centre minus 0.25.
  auto hitX = [&](float y) {
    RaycastHit hit;
    return s.physics.raycast(Vec3(-5, y, 0), Vec3(1, 0, 0), 20, kAllLayers, hit) ? hit.point.x : -100.0f;
  };
  EXPECT_NEAR(hitX(0), -0.25f, 1e-4f);
  hand.transform().setLocalPosition(Vec3(1, 2, 0));
  s.steps(1);
  EXPECT_NEAR(hitX(2), 0.75f, 1e-4f) << "the hand moved";
  // The old place must be empty as well, or a stale copy of the shape would go unnoticed.
  EXPECT_EQ(hitX(0), -100.0f);
  arm.transform().setPosition(Vec3(3, 0, 0));
  s.steps(1);
  EXPECT_NEAR(hitX(2), 3.75f, 1e-4f) << "the arm moved";
  glove.transform().setLocalPosition(Vec3(0, 1, 0));
  s.steps(1);
  // Heights add up along the chain: the hand at 2 plus the glove at 1 puts the sphere at y = 3,
  // with x still 3 + 1 - 0.25.
  EXPECT_NEAR(hitX(3), 3.75f, 1e-4f) << "the glove moved on the hand";
}
