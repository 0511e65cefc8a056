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
