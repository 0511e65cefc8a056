#include <gtest/gtest.h>

#include "physics_fixture.h"

using namespace engine;
using engine::testing::PhysicsScene;

// A pendulum hung from the world and a second link hung from it: both joint kinds keep their
// anchors together while the chain swings.
TEST(Joints, KeepTheirAnchorsTogether) {
  enum class Kind { Hinge, ConeTwist };
  for (Kind kind : {Kind::Hinge, Kind::ConeTwist}) {
    PhysicsScene s;
    SceneObject& upper = s.bodyBox("upper", Vec3(0, -1, 0), Vec3(0.2f, 2, 0.2f));
    SceneObject& lower = s.bodyBox("lower", Vec3(0, -3, 0), Vec3(0.2f, 2, 0.2f));
    auto join = [&](SceneObject& o, RigidBody* to) -> Joint& {
      Joint* j = kind == Kind::Hinge ? static_cast<Joint*>(&o.addComponent<HingeJoint>()) : &o.addComponent<ConeTwistJoint>();
      j->setAnchor(Vec3(0, 1, 0));  // the top of the link
      j->setAxis(Vec3(1, 0, 0));
      j->setConnectedBody(to);
      return *j;
    };
    Joint& top = join(upper, nullptr);
    Joint& middle = join(lower, upper.getComponent<RigidBody>());
    lower.getComponent<RigidBody>()->setVelocity(Vec3(0, 0, 4));
    s.steps(1);
    ASSERT_TRUE(top.isBuilt());
    ASSERT_TRUE(middle.isBuilt());
    float maxSwing = 0;
    for (int i = 0; i < 100; ++i) {
      s.steps(1);
      const Vec3 hangPoint = upper.transform().transformPoint(Vec3(0, 1, 0));
      const Vec3 joint = upper.transform().transformPoint(Vec3(0, -1, 0));
      const Vec3 lowerTop = lower.transform().transformPoint(Vec3(0, 1, 0));
      EXPECT_LT(glm::length(hangPoint), 0.03f) << "step " << i;
      EXPECT_LT(glm::length(joint - lowerTop), 0.03f) << "step " << i;
      maxSwing = std::max(maxSwing, std::abs(lower.transform().position().z));
    }
    EXPECT_GT(maxSwing, 0.5f) << "the chain swings";
  }
}

TEST(Joints, ReleasedRagdollFallsTogether) {
  PhysicsScene s;
  s.floor();
  SceneObject& torso = s.bodyBox("torso", Vec3(0, 2, 0), Vec3(0.4f, 0.6f, 0.3f));
  SceneObject& head = s.bodyBox("head", Vec3(0, 2.5f, 0), Vec3(0.25f));
  torso.getComponent<RigidBody>()->setIsKinematic(true);
  head.getComponent<RigidBody>()->setIsKinematic(true);
  auto& neck = head.addComponent<ConeTwistJoint>();
  neck.setAnchor(Vec3(0, -0.2f, 0));
  neck.setAxis(Vec3(0, 1, 0));
  neck.setSwingAxis(Vec3(1, 0, 0));
  neck.setConnectedBody(torso.getComponent<RigidBody>());
  s.steps(20);
  EXPECT_NEAR(head.transform().position().y, 2.5f, 1e-4f) << "frozen while kinematic";
  torso.getComponent<RigidBody>()->setIsKinematic(false);
  head.getComponent<RigidBody>()->setIsKinematic(false);
  s.steps(150);
  EXPECT_LT(torso.transform().position().y, 0.5f);
  EXPECT_LT(glm::length(head.transform().transformPoint(Vec3(0, -0.2f, 0)) - torso.transform().transformPoint(Vec3(0, 0.3f, 0))), 0.05f)
      << "the neck holds";
}

// A figure whose joints were built at twice its size, shrunk while frozen (by its parent, or by
// scaling a limb itself) and then released: every joint holds at the size the figure has now, so
// the limbs stay on the torso instead of flying apart to where the old size put them.
TEST(Joints, FollowTheScaleOfTheirBodies) {
  enum class Shrink { Parent, Limb };
  for (Shrink shrink : {Shrink::Parent, Shrink::Limb}) {
    SCOPED_TRACE(shrink == Shrink::Parent ? "parent shrinks" : "limb shrinks");
    PhysicsScene s;
    s.floor();
    SceneObject& figure = s.t.make("figure");
    figure.transform().setPosition(Vec3(0, 3, 0));
    figure.transform().setLocalScale(Vec3(2));
    auto part = [&](const std::string& name, Vec3 local, Vec3 size) -> SceneObject& {
      SceneObject& o = s.t.make(name, &figure.transform());
      o.transform().setLocalPosition(local);
      o.addComponent<RigidBody>().setIsKinematic(true);
      o.addComponent<BoxCollider>().setSize(size);
      return o;
    };
    SceneObject& torso = part("torso", Vec3(0), Vec3(0.4f, 0.6f, 0.3f));
    SceneObject& arm = part("arm", Vec3(0.4f, 0.1f, 0), Vec3(0.4f, 0.12f, 0.12f));
    SceneObject& head = part("head", Vec3(0, 0.45f, 0), Vec3(0.25f));
    auto& shoulder = arm.addComponent<HingeJoint>();
    shoulder.setAnchor(Vec3(-0.2f, 0, 0));
    shoulder.setAxis(Vec3(0, 0, 1));
    shoulder.setConnectedBody(torso.getComponent<RigidBody>());
    auto& neck = head.addComponent<ConeTwistJoint>();
    neck.setAnchor(Vec3(0, -0.15f, 0));
    neck.setAxis(Vec3(0, 1, 0));
    neck.setConnectedBody(torso.getComponent<RigidBody>());
    s.steps(2);
    ASSERT_TRUE(shoulder.isBuilt());
    ASSERT_TRUE(neck.isBuilt());

    if (shrink == Shrink::Parent) {
      figure.transform().setLocalScale(Vec3(1));
    } else {
      // Only the arm shrinks: its end of the shoulder moves in, the torso's stays.
      arm.transform().setLocalScale(Vec3(0.5f));
      arm.transform().setLocalPosition(Vec3(0.3f, 0.1f, 0));
    }
    s.steps(2);
    for (SceneObject* o : {&torso, &arm, &head}) o->getComponent<RigidBody>()->setIsKinematic(false);
    s.steps(120);

    EXPECT_LT(torso.transform().position().y, 2.0f) << "the figure fell";
    const Vec3 shoulderOnArm = arm.transform().transformPoint(Vec3(-0.2f, 0, 0));
    const Vec3 shoulderOnTorso = torso.transform().transformPoint(Vec3(0.2f, 0.1f, 0));
    EXPECT_LT(glm::length(shoulderOnArm - shoulderOnTorso), 0.05f);
    const Vec3 neckOnHead = head.transform().transformPoint(Vec3(0, -0.15f, 0));
    const Vec3 neckOnTorso = torso.transform().transformPoint(Vec3(0, 0.3f, 0));
    EXPECT_LT(glm::length(neckOnHead - neckOnTorso), 0.05f);
  }
}
