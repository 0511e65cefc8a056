/*
 * Checks the order in which components get their lifecycle calls, how references behave once their
 * target is gone, and the arithmetic of transforms. Probes write a line to a Journal for each
 * call, and take() hands the lines over and empties it, so each check covers just what happened
 * since the last take(). A world is moved on by explicit steps, which makes it possible to tell
 * what happens at once from what waits for a frame.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/test_world.h"

using namespace engine;
using engine::testing::Journal;
using engine::testing::TestWorld;
using ::testing::ElementsAre;

namespace {

// Writes "name:hook" for each of the eight hooks, so a call too many or in the wrong place breaks
// the expected list. The journal is held by reference and must outlive the component.
struct Probe : Component {
  Probe(Journal& j, std::string n) : journal(j), name(std::move(n)) {}
  Journal& journal;
  std::string name;
  void created() override { journal.add(name + ":created"); }
  void activated() override { journal.add(name + ":activated"); }
  void deactivated() override { journal.add(name + ":deactivated"); }
  void firstFrame() override { journal.add(name + ":firstFrame"); }
  void everyFrame() override { journal.add(name + ":everyFrame"); }
  void physicsStep() override { journal.add(name + ":physicsStep"); }
  void lateFrame() override { journal.add(name + ":lateFrame"); }
  void destroyed() override { journal.add(name + ":destroyed"); }
};

// Only overrides everyFrame: it must not be called for the other per-frame hooks.
struct Spawner : Component {
  Spawner(Journal& j) : journal(j) {}
  Journal& journal;
  bool spawned = false;
  void everyFrame() override {
    // Without the flag each frame would add another "late" object and the second step's list would
    // not match.
    if (spawned) return;
    spawned = true;
    object().scene().createObject("late").addComponent<Probe>(journal, "late");
  }
};

}  // namespace

TEST(Lifecycle, TreeRunsParentFirstThenChildrenThroughEveryStage) {
  Journal j;  // outlives the world, whose teardown still reports to it
  TestWorld t;
  auto& root = t.make("root");
  // Inactive from the start, so that the whole tree can be built before any hook runs.
  root.setActive(false);
  auto& child = t.make("child", &root.transform());
  root.addComponent<Probe>(j, "a");
  root.addComponent<Probe>(j, "b");
  child.addComponent<Probe>(j, "c");
  EXPECT_TRUE(j.take().empty()) << "nothing runs while the root is inactive";

  root.setActive(true);
  // Each component gets created and activated as a pair before the next one's turn, in the order
  // added, and the parent's components come before the child's.
  EXPECT_THAT(j.take(), ElementsAre("a:created", "a:activated", "b:created", "b:activated", "c:created", "c:activated"));

  // A component's first physics step, frame and late frame all come after its firstFrame.
  t.physicsStep();  // one 0.02 s frame: exactly one physics step
  // No physicsStep in this first frame: the physics stage comes before firstFrame, and components
  // that have not started are passed over.
  EXPECT_THAT(j.take(), ElementsAre("a:firstFrame", "b:firstFrame", "c:firstFrame", "a:everyFrame", "b:everyFrame", "c:everyFrame",
                                    "a:lateFrame", "b:lateFrame", "c:lateFrame"));
  t.physicsStep();
  // Now that they have started, physics runs ahead of everyFrame. Each stage finishes for the
  // whole tree before the next begins.
  EXPECT_THAT(j.take(), ElementsAre("a:physicsStep", "b:physicsStep", "c:physicsStep", "a:everyFrame", "b:everyFrame", "c:everyFrame",
                                    "a:lateFrame", "b:lateFrame", "c:lateFrame"));

  root.setActive(false);
  root.setActive(true);
  EXPECT_THAT(j.take(), ElementsAre("a:deactivated", "b:deactivated", "c:deactivated", "a:activated", "b:activated", "c:activated"))
      << "created runs once; firstFrame is not repeated either";

  destroy(root);
  EXPECT_TRUE(j.take().empty()) << "destroy waits for the end of the frame";
  t.world.step(0.001);
  auto lines = j.take();
  // The step also runs the ordinary hooks before the destruction, and those lines come first, so
  // only the last six are compared. All are deactivated before any is destroyed.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(lines.end() - 6, lines.end()),
              ElementsAre("a:deactivated", "b:deactivated", "c:deactivated", "a:destroyed", "b:destroyed", "c:destroyed"));
}

TEST(Lifecycle, ObjectCreatedDuringAFrameStartsNextFrame) {
  Journal j;  // outlives the world, whose teardown still reports to it
  TestWorld t;
  t.make("spawner").addComponent<Spawner>(j);
  t.world.step(0.001);
  // Created in the middle of everyFrame, it wakes at once but does not even get that frame's
  // lateFrame.
  EXPECT_THAT(j.take(), ElementsAre("late:created", "late:activated"));
  t.world.step(0.001);
  EXPECT_THAT(j.take(), ElementsAre("late:firstFrame", "late:everyFrame", "late:lateFrame"));
}

TEST(Lifecycle, DisabledComponentGetsNothingUntilEnabled) {
  Journal j;  // outlives the world, whose teardown still reports to it
  TestWorld t;
  auto& o = t.make("o");
  o.setActive(false);
  auto& p = o.addComponent<Probe>(j, "p");
  // Disabled before the object becomes active, so that activation finds nothing to wake.
  p.setEnabled(false);
  o.setActive(true);
  t.world.step(0.001);
  EXPECT_TRUE(j.take().empty());
  p.setEnabled(true);
  // Enabling runs both hooks immediately, without a step; the created call held back until now is
  // made up for.
  EXPECT_THAT(j.take(), ElementsAre("p:created", "p:activated"));
}

TEST(Lifecycle, RefReadsEmptyAfterDestroyAndInactiveObjectsAreDestroyedWithoutDeactivation) {
  Journal j;  // outlives the world, whose teardown still reports to it
  TestWorld t;
  auto& o = t.make("o");
  auto& p = o.addComponent<Probe>(j, "p");
  Ref<SceneObject> objRef(&o);
  Ref<Probe> compRef(&p);
  Ref<Transform> tRef(&o.transform());
  EXPECT_EQ(objRef.get(), &o);
  EXPECT_EQ(compRef.get(), &p);
  EXPECT_EQ(tRef.get(), &o.transform());
  o.setActive(false);
  // Drops the lines so far, the deactivated one among them, so that the next check shows
  // destruction adding no second deactivation.
  j.take();
  destroyNow(o);
  EXPECT_THAT(j.take(), ElementsAre("p:destroyed"));
  EXPECT_FALSE(objRef);
  EXPECT_FALSE(compRef);
  EXPECT_FALSE(tRef);
  // isSet() tells that a target was once assigned, even though the reference now reads empty.
  EXPECT_TRUE(objRef.isSet());
  // A new object may reuse the slot; the old Ref must still read empty.
  auto& reuse = t.make("reuse");
  EXPECT_FALSE(objRef);
  // Comparison must tell the two objects apart even if the new one stands in the old one's place.
  EXPECT_NE(Ref<SceneObject>(&reuse), objRef);
}

TEST(Lifecycle, DestroyingAnActiveObjectInsideItsOwnFrameIsSafe) {
  struct SelfDestruct : Component {
    Journal* j;
    // Destroys the object whose hook is still running, so the loop over components must cope with
    // an entry vanishing under it.
    void everyFrame() override { destroyNow(object()); }
    void destroyed() override { j->add("gone"); }
  };
  Journal j;  // outlives the world, whose teardown still reports to it
  TestWorld t;
  auto& o = t.make("o");
  o.addComponent<SelfDestruct>().j = &j;
  auto& other = t.make("other");
  other.addComponent<Probe>(j, "other");
  j.take();
  t.world.step(0.001);
  // "gone" stands where the first object's everyFrame ran: destruction is immediate, and the other
  // object still gets the rest of its frame.
  EXPECT_THAT(j.take(), ElementsAre("other:firstFrame", "gone", "other:everyFrame", "other:lateFrame"));
}

TEST(Transform, WorldAndLocalFollowTheParentChain) {
  TestWorld t;
  auto& parent = t.make("parent");
  auto& child = t.make("child", &parent.transform());
  parent.transform().setPosition({1, 2, 3});
  parent.transform().setEulerAngles({0, 90, 0});
  parent.transform().setLocalScale({2, 2, 2});
  child.transform().setLocalPosition({0, 0, 1});
  const Vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 3, 1e-5);  // forward of a 90 degree yaw is +x, scaled by 2
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, 3, 1e-5);
  EXPECT_NEAR(child.transform().lossyScale().x, 2, 1e-5);

  // A world position has to be taken back through the parent's move, turn and scale: the local
  // position becomes (1.5, -1, -0.5).
  child.transform().setPosition({0, 0, 0});
  EXPECT_NEAR(glm::length(child.transform().position()), 0, 1e-5);

  // Reparenting keeps the world pose.
  const Vec3 before = child.transform().position();
  child.transform().setParent(nullptr);
  EXPECT_NEAR(glm::length(child.transform().position() - before), 0, 1e-5);
  // Now a root of the scene, placed after "parent", which has index 0.
  EXPECT_EQ(child.transform().siblingIndex(), 1);
}

// A pose written again unchanged keeps the cached world matrix; one that changes, or a parent that
// moved in between, must still reach the bones below.
TEST(Transform, LocalPoseWrittenAgainStillFollowsTheParentAndReachesTheChildren) {
  TestWorld t;
  auto& root = t.make("root");
  auto& bone = t.make("bone", &root.transform());
  auto& tip = t.make("tip", &bone.transform());
  tip.transform().setLocalPosition({0, 0, 1});
  const Quat turned = glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0));
  // The rotation is passed at twice unit length on purpose. Left so, it would distort the tip,
  // which belongs at (0, 1, 0) + (1, 0, 0).
  bone.transform().setLocalPose({0, 1, 0}, turned * 2.0f, Vec3(1.0f));
  EXPECT_NEAR(glm::length(bone.transform().localRotation() - turned), 0, 1e-6) << "kept at unit length";
  EXPECT_NEAR(glm::length(tip.transform().position() - Vec3(1, 1, 0)), 0, 1e-5);

  root.transform().setPosition({5, 0, 0});
  // The same pose as before, but the root has moved by 5 in x: skipping the unchanged write must
  // not hide that move from the tip.
  bone.transform().setLocalPose({0, 1, 0}, turned * 2.0f, Vec3(1.0f));
  EXPECT_NEAR(glm::length(tip.transform().position() - Vec3(6, 1, 0)), 0, 1e-5);

  bone.transform().setLocalPose({0, 1, 0}, Quat(1, 0, 0, 0), Vec3(2.0f));
  // Without the turn and with scale 2 the tip's offset is (0, 0, 2), added to the bone at (5, 1,
  // 0).
  EXPECT_NEAR(glm::length(tip.transform().position() - Vec3(5, 1, 2)), 0, 1e-5);
}

TEST(Transform, EulerAnglesApplyZThenXThenY) {
  struct Case {
    Vec3 euler;
    Vec3 in, out;
  };
  const Case cases[] = {
      {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
      {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
      // z first turns +x to +y, then x = 90 turns +y to +z, then y = 90 turns +z to +x.
      {{90, 90, 90}, {1, 0, 0}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    const Vec3 r = eulerDegrees(c.euler) * c.in;
    EXPECT_NEAR(glm::length(r - c.out), 0, 1e-5) << c.euler.x << "," << c.euler.y << "," << c.euler.z;
    // The round trip compares rotations and not angles, because at x = 90 different triples
    // describe the same rotation.
    const Vec3 back = toEulerDegrees(eulerDegrees(c.euler));
    const Vec3 again = eulerDegrees(back) * c.in;
    EXPECT_NEAR(glm::length(again - c.out), 0, 1e-4);
  }
  EXPECT_NEAR(toEulerDegrees(eulerDegrees({10, 20, 30})).y, 20, 1e-3);
  // Negative angles come back in the range from 0 to 360, so -10 reads as 350.
  EXPECT_NEAR(toEulerDegrees(eulerDegrees({-10, 0, 0})).x, 350, 1e-3);
}

TEST(Transform, ChildrenKeepOrderAndSiblingIndexMoves) {
  TestWorld t;
  auto& p = t.make("p");
  auto& a = t.make("a", &p.transform());
  auto& b = t.make("b", &p.transform());
  auto& c = t.make("c", &p.transform());
  EXPECT_EQ(p.transform().child(1), &b.transform());
  // Moving c to the front shifts a to 1 and b to 2.
  c.transform().setSiblingIndex(0);
  EXPECT_EQ(p.transform().child(0), &c.transform());
  EXPECT_EQ(a.transform().siblingIndex(), 1);
  // An index past the last child gives null and does not throw.
  EXPECT_EQ(p.transform().child(7), nullptr);
  EXPECT_EQ(t.scene().find("p/b"), &b);
  EXPECT_EQ(b.path(), "p/b");
  p.transform().face({1, 0, 0});
  EXPECT_NEAR(p.transform().forward().x, 1, 1e-5);
}
