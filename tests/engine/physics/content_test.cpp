// Physics components and the layer matrix read from content files.
#include <gtest/gtest.h>

#include "engine/data/content.h"
#include "physics_fixture.h"
#include "support/temp_content.h"

using namespace engine;
using engine::testing::TempContent;
using engine::testing::TestWorld;

namespace {

// Fills the process-wide registry through which the "type" names in scene files are resolved, so
// it has to run before a scene is loaded.
void registerTypes() {
  content::registerEngineTypes(TypeRegistry::global());
  registerPhysicsTypes(TypeRegistry::global());
}

}  // namespace

TEST(PhysicsContent, ComponentsReadTheirConfiguredFields) {
  registerTypes();
  TempContent files;
  files.write("scenes/build.json", R"({"scenes": ["level"]})");
  // The values are chosen to be told apart, so that a field read into the wrong member shows up.
  // The two joints refer to the crate's body in different ways, one by "component" and one by
  // "object", and both must lead to the same RigidBody.
  files.write("scenes/level.json", R"({"objects": [
    {"name": "Crate", "position": [0, 2, 0], "components": [
      {"type": "RigidBody", "mass": 3, "isKinematic": true, "useGravity": false, "drag": 0.5, "angularDrag": 0.1,
       "freezeRotation": true},
      {"type": "SphereCollider", "center": [0, 1, 0], "radius": 0.25, "isTrigger": true}]},
    {"name": "Pole", "components": [
      {"type": "RigidBody"},
      {"type": "BoxCollider", "center": [0, 0.5, 0], "size": [1, 2, 3]},
      {"type": "CapsuleCollider", "radius": 0.2, "height": 3, "direction": 2},
      {"type": "HingeJoint", "connectedBody": {"component": "Crate:RigidBody"}, "anchor": [0, 1, 0], "axis": [0, 0, 1],
       "enableCollision": true, "useLimits": true, "minLimit": -30, "maxLimit": 60},
      {"type": "ConeTwistJoint", "connectedBody": {"object": "Crate"}, "swingAxis": [1, 0, 0], "twistLimit": 10,
       "swing1Limit": 20, "swing2Limit": 30}]},
    {"name": "Hero", "components": [
      {"type": "CharacterMover", "center": [0, 0.9, 0], "height": 1.8, "radius": 0.4, "stepOffset": 0.25,
       "slopeLimit": 50, "skinWidth": 0.05, "minMoveDistance": 0.002}]}
  ]})");
  TestWorld t;
  // The source has to be set before loadNow(), whose 0 is the position of "level" in the list in
  // build.json. Both files are already written by now.
  t.world.scenes().setSource(content::SceneList::load());
  Scene& level = t.world.scenes().loadNow(0);

  auto& body = *level.find("Crate")->getComponent<RigidBody>();
  EXPECT_EQ(body.mass(), 3);
  EXPECT_TRUE(body.isKinematic());
  EXPECT_FALSE(body.useGravity());
  EXPECT_EQ(body.drag(), 0.5f);
  // Compared exactly: the 0.1 in the JSON text must arrive as the same float as the literal 0.1f.
  EXPECT_EQ(body.angularDrag(), 0.1f);
  EXPECT_TRUE(body.freezeRotation());
  auto& sphere = *level.find("Crate")->getComponent<SphereCollider>();
  EXPECT_EQ(sphere.center(), Vec3(0, 1, 0));
  EXPECT_EQ(sphere.radius(), 0.25f);
  EXPECT_TRUE(sphere.isTrigger());

  SceneObject& pole = *level.find("Pole");
  EXPECT_EQ(pole.getComponent<BoxCollider>()->size(), Vec3(1, 2, 3));
  EXPECT_EQ(pole.getComponent<BoxCollider>()->center(), Vec3(0, 0.5f, 0));
  auto& capsule = *pole.getComponent<CapsuleCollider>();
  EXPECT_EQ(capsule.radius(), 0.2f);
  EXPECT_EQ(capsule.height(), 3);
  EXPECT_EQ(capsule.direction(), 2);
  auto& hinge = *pole.getComponent<HingeJoint>();
  // Compares addresses, so the reference must resolve to the crate's own body and not to one with
  // equal settings.
  EXPECT_EQ(hinge.connectedBody(), &body);
  EXPECT_EQ(hinge.anchor(), Vec3(0, 1, 0));
  EXPECT_EQ(hinge.axis(), Vec3(0, 0, 1));
  EXPECT_TRUE(hinge.enableCollision());
  EXPECT_TRUE(hinge.useLimits());
  EXPECT_EQ(hinge.minLimit(), -30);
  EXPECT_EQ(hinge.maxLimit(), 60);
  auto& cone = *pole.getComponent<ConeTwistJoint>();
  EXPECT_EQ(cone.connectedBody(), &body);
  EXPECT_EQ(cone.swingAxis(), Vec3(1, 0, 0));
  EXPECT_EQ(cone.twistLimit(), 10);
  EXPECT_EQ(cone.swing1Limit(), 20);
  EXPECT_EQ(cone.swing2Limit(), 30);

  auto& mover = *level.find("Hero")->getComponent<CharacterMover>();
  EXPECT_EQ(mover.center(), Vec3(0, 0.9f, 0));
  EXPECT_EQ(mover.height(), 1.8f);
  EXPECT_EQ(mover.radius(), 0.4f);
  EXPECT_EQ(mover.stepOffset(), 0.25f);
  EXPECT_EQ(mover.slopeLimit(), 50);
  EXPECT_EQ(mover.skinWidth(), 0.05f);
  EXPECT_EQ(mover.minMoveDistance(), 0.002f);

  // The fields above are readable straight after loading, but the joints and the trigger's link to
  // its body are checked only once a physics step has run.
  t.physicsStep();
  EXPECT_TRUE(hinge.isBuilt());
  EXPECT_TRUE(cone.isBuilt());
  EXPECT_EQ(sphere.attachedBody(), &body) << "a trigger on a body follows it";
}

TEST(PhysicsContent, LayerMatrixComesFromTheContentFile) {
  TempContent files;
  // Names are given to layers 3 and 7, and the pair to ignore is then written with those names.
  files.write("physics.json", R"({"layerNames": {"3": "Ground", "7": "Bot"}, "ignore": [["Bot", "Ground"]]})");
  TestWorld t;
  PhysicsWorld& physics = PhysicsWorld::of(t.world);
  physics.loadLayerMatrixFromContent();
  // The file lists the pair as Bot, Ground, that is 7 and 3, while the query asks for 3 and 7: the
  // order within a pair does not matter.
  EXPECT_FALSE(physics.layers().collides(3, 7));
  EXPECT_TRUE(physics.layers().collides(3, 3));
  // A name that no layer has adds no bit and raises no error here, so the mask is 8 + 128 = 136.
  EXPECT_EQ(physics.layerMask({"Ground", "Bot", "Nope"}), (1u << 3) | (1u << 7));

  // This file has no "layerNames", so "Bot" is unknown even though the previous load defined it:
  // names must come from the file being read. The number 1 beside it shows that a pair may mix
  // names and layer numbers.
  files.write("physics.json", R"({"ignore": [["Bot", 1]]})");
  try {
    physics.loadLayerMatrixFromContent();
    ADD_FAILURE() << "an unknown layer name was accepted";
  } catch (const ContentError& e) {
    // The path in the message leads to the first entry of the first pair.
    EXPECT_STREQ(e.what(), "content/physics.json: /ignore/0/0: no layer named \"Bot\"");
  }
  EXPECT_FALSE(physics.layers().collides(3, 7)) << "a bad file changes nothing";
}
