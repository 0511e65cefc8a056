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
  EXPECT_THAT(states(), ElementsAre("kinematic/on/in", "dynamic/on/in", "kinematic/on/in", "dynamic/on/in")) << "as configured until then";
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

// --- Freezing a released ragdoll nobody sees ---------------------------------------------------

namespace {

// A camera at the origin looking down +z, and a two-part ragdoll released wherever a case puts it.
const char* const kCamera = R"({"name": "Camera", "components": [{"type": "Camera"}]})";
const char* const kLooseDoll = R"({"name": "Doll", "components": [{"type": "RagdollEnabler"}], "children": [
    {"name": "Arm", "position": [0.5, 0, 0], "components": [{"type": "RigidBody"}, {"type": "SphereCollider", "radius": 0.2}]},
    {"name": "Leg", "position": [-0.5, 0, 0], "components": [{"type": "RigidBody"}, {"type": "SphereCollider", "radius": 0.2}]}]})";

struct Pose {
  engine::Vec3 position;
  engine::Quat rotation;
  bool operator==(const Pose&) const = default;
};

class Freeze : public CombatFixture {
 protected:
  engine::SceneObject& camera = spawn(kCamera);
  engine::SceneObject& doll = spawn(kLooseDoll);
  game::RagdollEnabler& enabler = *doll.getComponent<game::RagdollEnabler>();

  engine::RigidBody& part(const char* path) { return *doll.transform().find(path)->object().getComponent<engine::RigidBody>(); }

  // Placed, through its first frame, then knocked out drifting the way a thrown body would.
  void release(const engine::Vec3& at, const engine::Vec3& velocity = engine::Vec3(0, 0, 1)) {
    doll.transform().setPosition(at);
    t.frame();
    enabler.Enable();
    for (const char* p : {"Arm", "Leg"}) part(p).setVelocity(velocity);
  }
  std::vector<Pose> poses() {
    std::vector<Pose> out;
    for (const char* p : {"Arm", "Leg"}) {
      engine::Transform& tr = *doll.transform().find(p);
      out.push_back({tr.position(), tr.rotation()});
    }
    return out;
  }
  bool out() { return !part("Arm").isSimulated() && !part("Leg").isSimulated(); }
  bool in() { return part("Arm").isSimulated() && part("Leg").isSimulated(); }
};

}  // namespace

// Placed in front of, behind, beside and above the camera; the watch looks a few times a second.
TEST_F(Freeze, OnlyARagdollThatLeftTheViewBehindOrBesideIsTakenOut) {
  struct Case {
    const char* what;
    engine::Vec3 at;
    bool frozen;
  } const cases[] = {
      {"in view", {0, 0, 10}, false},
      {"behind the camera", {0, 0, -6}, true},
      {"level with the camera, within the margin", {0, 0, -0.5f}, false},
      {"far beside the view", {30, 0, 10}, true},
      {"above the view, where it comes down from", {0, 40, 10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::SceneObject& d = spawn(kLooseDoll);
    d.transform().setPosition(c.at);
    t.frame();
    d.getComponent<game::RagdollEnabler>()->Enable();
    EXPECT_FALSE(d.getComponent<game::RagdollEnabler>()->IsFrozen()) << "not before the first look";
    t.frames(30);  // half a second: two looks, far short of sleep
    EXPECT_EQ(d.getComponent<game::RagdollEnabler>()->IsFrozen(), c.frozen);
    const auto* arm = d.transform().find("Arm")->object().getComponent<engine::RigidBody>();
    EXPECT_EQ(arm->isSimulated(), !c.frozen);
    engine::destroyNow(d);
  }
  EXPECT_FALSE(enabler.IsFrozen()) << "never released, never watched";
}

TEST_F(Freeze, ARagdollAtRestInViewIsTakenOutAndStaysOut) {
  release(engine::Vec3(0, 0, 10), engine::Vec3(0));
  t.frames(60);
  EXPECT_TRUE(in()) << "awake for a while yet";
  t.frames(240);  // past the sleep timer
  EXPECT_TRUE(out());
  const auto stats = engine::PhysicsWorld::of(t.world).stats();
  EXPECT_EQ(stats.bodies, 0);
  EXPECT_EQ(stats.bodiesOut, 2);
  const std::vector<Pose> before = poses();
  t.frames(60);
  EXPECT_TRUE(out());
  EXPECT_EQ(poses(), before);
}

// Under gravity, mid-fall: the freeze leaves every part exactly where physics had it, and there
// it stays; a ragdoll still on screen falls on.
TEST_F(Freeze, AFrozenRagdollKeepsItsPoseWhileOneInViewFallsOn) {
  engine::PhysicsWorld::of(t.world).setGravity(engine::Vec3(0, -9.81f, 0));
  engine::SceneObject& seen = spawn(kLooseDoll);
  seen.transform().setPosition(engine::Vec3(0, 0, 10));
  release(engine::Vec3(0, 0, -6), engine::Vec3(1, 2, -3));
  seen.getComponent<game::RagdollEnabler>()->Enable();
  part("Arm").setAngularVelocity(engine::Vec3(0, 0, 4));
  t.frames(10);  // short of the first look
  ASSERT_TRUE(in());
  const std::vector<Pose> before = poses();
  enabler.CheckFreeze();
  EXPECT_TRUE(out());
  EXPECT_EQ(poses(), before) << "nothing jumps";
  engine::Transform& seenArm = *seen.transform().find("Arm");
  const float seenY = seenArm.position().y;
  t.frames(60);
  EXPECT_EQ(poses(), before);
  EXPECT_LT(seenArm.position().y, seenY - 1);
  EXPECT_FALSE(seen.getComponent<game::RagdollEnabler>()->IsFrozen());
}

// The finisher's camera looks elsewhere: a ragdoll frozen in flight that comes into view again
// flies on as it was going, rather than hanging in the air.
TEST_F(Freeze, ARagdollFrozenInFlightThatComesBackIntoViewFliesOn) {
  release(engine::Vec3(0, 0, -6), engine::Vec3(0, 1, -2));
  part("Leg").setAngularVelocity(engine::Vec3(3, 0, 0));
  t.frames(30);
  ASSERT_TRUE(out());
  const engine::Vec3 legPosition = doll.transform().find("Leg")->position();
  camera.transform().setRotation(engine::Quat(engine::Vec3(0, glm::radians(180.0f), 0)));
  enabler.CheckFreeze();
  ASSERT_TRUE(in());
  EXPECT_EQ(doll.transform().find("Leg")->position(), legPosition);
  EXPECT_NEAR(glm::length(part("Arm").velocity() - engine::Vec3(0, 1, -2)), 0, 1e-3f);
  EXPECT_NEAR(glm::length(part("Leg").angularVelocity() - engine::Vec3(3, 0, 0)), 0, 0.05f);
  t.frames(30);
  EXPECT_TRUE(in()) << "in view, it stays in";
  EXPECT_LT(doll.transform().find("Leg")->position().z, legPosition.z - 0.5f);
}

// A level restart switches ragdolls off and on or destroys them; frozen ones go quietly.
TEST_F(Freeze, FrozenRagdollsSurviveSwitchingOffAndOnAndGoCleanly) {
  engine::SceneObject& resting = spawn(kLooseDoll);
  resting.transform().setPosition(engine::Vec3(0, 0, 10));
  release(engine::Vec3(0, 0, -6));
  resting.getComponent<game::RagdollEnabler>()->Enable();
  t.frames(300);
  ASSERT_TRUE(out());
  ASSERT_TRUE(resting.getComponent<game::RagdollEnabler>()->IsFrozen());

  doll.setActive(false);
  t.frames(5);
  doll.setActive(true);
  t.frames(5);
  EXPECT_TRUE(out()) << "still unseen, still out";
  camera.transform().setRotation(engine::Quat(engine::Vec3(0, glm::radians(180.0f), 0)));
  t.frames(20);
  EXPECT_TRUE(in()) << "the watch came back with the object";

  engine::destroyNow(doll);
  engine::destroyNow(resting);
  t.frames(5);
  const auto stats = engine::PhysicsWorld::of(t.world).stats();
  EXPECT_EQ(stats.bodies, 0);
  EXPECT_EQ(stats.bodiesOut, 0);
  EXPECT_THAT(log.errors, ::testing::IsEmpty());
}
