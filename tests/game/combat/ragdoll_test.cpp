#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "combat_fixture.h"
#include "engine/physics/physics.h"
#include "game/combat/ragdoll_enabler.h"

using namespace combat_test;

namespace {

// A ragdoll root with a body and collider of its own (a kinematic one, so a release would show),
// and parts at depths 1 to 3, one of them kinematic from the start.
const char* const kRagdoll = R"({"name": "Doll", "components": [
  {"type": "RigidBody", "isKinematic": true}, {"type": "BoxCollider"}, {"type": "RagdollEnabler"}],
  "children": [
    {"name": "Arm", "position": [2, 0, 0], "components": [{"type": "RigidBody"}, {"type": "SphereCollider", "radius": 0.2}],
     "children": [{"name": "Hand", "position": [1, 0, 0], "children": [
       {"name": "Finger", "position": [0.5, 0, 0], "components": [{"type": "RigidBody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.1}]}]}]},
    {"name": "Leg", "position": [-2, 0, 0], "components": [{"type": "RigidBody"}, {"type": "CapsuleCollider"}]}]})";

class Ragdoll : public CombatFixture {
 protected:
  engine::SceneObject& doll = spawn(kRagdoll);
  game::RagdollEnabler& enabler = *doll.getComponent<game::RagdollEnabler>();

  // "kinematic/enabled/simulated" for each part, the root first.
  std::vector<std::string> states() {
    std::vector<std::string> out;
    for (const char* path : {"", "Arm", "Arm/Hand/Finger", "Leg"}) {
      engine::SceneObject& o = *path ? doll.transform().find(path)->object() : doll;
      const engine::RigidBody& rb = *o.getComponent<engine::RigidBody>();
      const bool enabled = o.getComponent<engine::Collider>()->enabled();
      out.push_back(std::string(rb.isKinematic() ? "kinematic" : "dynamic") + "/" + (enabled ? "on" : "off") + "/" +
                    (rb.isSimulated() ? "in" : "out"));
    }
    return out;
  }
};

}  // namespace

TEST_F(Ragdoll, FrozenBeforeTheFirstFrameAndReleasedByEnableBelowItsOwnObjectOnly) {
  using ::testing::ElementsAre;
  EXPECT_THAT(states(), ElementsAre("kinematic/on/in", "dynamic/on/in", "kinematic/on/in", "dynamic/on/in"))
      << "as configured until then";
  t.frame();
  EXPECT_THAT(states(), ElementsAre("kinematic/on/in", "kinematic/off/out", "kinematic/off/out", "kinematic/off/out"));
  t.physicsStep();
  const auto stats = engine::PhysicsWorld::of(t.world).stats();
  EXPECT_EQ(stats.bodies, 1) << "only the root's body costs the world anything";
  EXPECT_EQ(stats.bodiesOut, 3);
  // By name, as the scene calls it.
  ASSERT_EQ(engine::TypeRegistry::global().callOnComponents(doll, "Enable"), 1);
  EXPECT_THAT(states(), ElementsAre("kinematic/on/in", "dynamic/on/in", "dynamic/on/in", "dynamic/on/in"));

  enabler.DisableChildRbs(doll.transform().find("Arm"));
  EXPECT_THAT(states(), ElementsAre("kinematic/on/in", "dynamic/on/in", "kinematic/off/out", "dynamic/on/in"))
      << "only below the given one";
  enabler.EnableChildRbs(doll.transform().find("Arm"));
  EXPECT_THAT(states(), ElementsAre("kinematic/on/in", "dynamic/on/in", "dynamic/on/in", "dynamic/on/in"));
}

// Released parts fall under physics again; frozen ones hang where the animation left them.
TEST_F(Ragdoll, OnlyReleasedPartsAreMovedByPhysics) {
  engine::PhysicsWorld::of(t.world).setGravity(engine::Vec3(0, -9.81f, 0));
  t.frame();
  t.frames(10);
  engine::Transform& leg = *doll.transform().find("Leg");
  EXPECT_EQ(leg.position().y, 0);
  enabler.Enable();
  t.frames(10);
  EXPECT_LT(leg.position().y, -0.1f);
  EXPECT_EQ(doll.transform().position().y, 0) << "the root's own body stays kinematic";
}

// The knock-out: the animation has moved the frozen parts, then Enable() and the throw come in one
// call. The part starts where the animation left it and takes the whole impulse.
TEST_F(Ragdoll, APartThrownRightAfterEnableStartsWhereTheAnimationLeftIt) {
  engine::PhysicsWorld::of(t.world).setGravity(engine::Vec3(0));
  t.frame();
  t.frames(3);
  engine::Transform& leg = *doll.transform().find("Leg");
  leg.setPosition(engine::Vec3(-2, 1, 3));
  t.frames(3);
  EXPECT_EQ(leg.position(), engine::Vec3(-2, 1, 3)) << "frozen, it goes where it is put";
  enabler.Enable();
  auto& rb = *leg.object().getComponent<engine::RigidBody>();
  rb.addForce(engine::Vec3(0, 0, 5), engine::ForceMode::Impulse);
  EXPECT_NEAR(rb.velocity().z, 5, 1e-4f) << "J/m at once, the leg weighing 1";
  t.physicsStep();
  EXPECT_NEAR(rb.velocity().z, 5, 1e-3f);
  EXPECT_NEAR(leg.position().x, -2, 1e-4f);
  EXPECT_NEAR(leg.position().y, 1, 1e-4f);
  EXPECT_NEAR(leg.position().z, 3 + 5 * t.world.clock().physicsStepLength(), 1e-3f);
}
