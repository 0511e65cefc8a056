// Bodies that come to rest go to sleep, and cost the steps nothing more.
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/data/content.h"
#include "physics_fixture.h"
#include "support/temp_content.h"

using namespace engine;
using engine::testing::TempContent;
using engine::testing::TestWorld;

namespace {

// The shipped enemy's ragdoll, its bones' physics components only, under objects of the same
// names so its joints find their bodies.
nlohmann::json shippedRagdoll() {
  std::ifstream in(content::root() / "templates/enemy.json");
  const nlohmann::json enemy = nlohmann::json::parse(in);
  std::function<nlohmann::json(const nlohmann::json&)> physicsOnly = [&](const nlohmann::json& o) {
    nlohmann::json out = o;
    out["components"] = nlohmann::json::array();
    for (const auto& c : o.value("components", nlohmann::json::array())) {
      const std::string type = c.at("type");
      if (type == "RigidBody" || type.find("Collider") != std::string::npos || type.find("Joint") != std::string::npos)
        out["components"].push_back(c);
    }
    out["children"] = nlohmann::json::array();
    for (const auto& child : o.value("children", nlohmann::json::array())) out["children"].push_back(physicsOnly(child));
    return out;
  };
  for (const auto& child : enemy.at("children"))
    if (child.at("name") == "Model") {
      nlohmann::json model = physicsOnly(child);
      return {{"name", enemy.at("name")}, {"children", {model}}};
    }
  ADD_FAILURE() << "the enemy template has no Model";
  return {};
}

}  // namespace

// A ragdoll thrown onto the ground lies still within a few seconds of landing, but its joints and
// contacts keep nudging one part or another for a step now and then; that must not keep it awake
// for the rest of the level.
TEST(Rest, AThrownRagdollFallsAsleepOnceItLiesStill) {
  content::registerEngineTypes(TypeRegistry::global());
  registerPhysicsTypes(TypeRegistry::global());
  const nlohmann::json ragdoll = shippedRagdoll();
  TempContent files;
  files.write("scenes/build.json", R"({"scenes": ["level"]})");
  nlohmann::json level = {{"objects", {ragdoll, nlohmann::json::parse(R"({"name": "Floor", "position": [0, -0.5, 20],
      "components": [{"type": "BoxCollider", "size": [20, 1, 60]}]})")}}};
  files.write("scenes/level.json", level.dump());
  TestWorld t;
  t.world.scenes().setSource(content::SceneList::load());
  Scene& scene = t.world.scenes().loadNow(0);
  std::vector<RigidBody*> bodies;
  scene.find("Enemy")->getComponentsInChildren<RigidBody>(bodies);
  ASSERT_GE(bodies.size(), 10u);

  t.physicsStep();
  // The knock-out's throw, as the game gives it.
  scene.find("Enemy")->transform().find("Model/Hips")->object().getComponent<RigidBody>()->addForce(Vec3(0, 20, 40), ForceMode::Impulse);
  const float step = t.world.clock().physicsStepLength();
  int asleepAt = -1;
  for (int i = 0; i < int(20 / step) && asleepAt < 0; ++i) {
    t.physicsStep();
    bool all = true;
    for (RigidBody* b : bodies) all = all && b->isSleeping();
    if (all) asleepAt = i;
  }
  ASSERT_GE(asleepAt, 0) << "still awake after 20 s";
  EXPECT_GT(float(asleepAt) * step, 2.0f) << "not before it could have landed and lain still";
  EXPECT_LT(float(asleepAt) * step, 10.0f);
  EXPECT_EQ(PhysicsWorld::of(t.world).stats().awakeBodies, 0);
}

// What still moves, however slowly, is not frozen in mid-drift.
TEST(Rest, ABodyDriftingSlowlyStaysAwake) {
  engine::testing::PhysicsScene s;
  auto& body = *s.bodySphere("ball", Vec3(0)).getComponent<RigidBody>();
  body.setUseGravity(false);
  body.setVelocity(Vec3(0.3f, 0, 0));
  s.steps(250);
  EXPECT_FALSE(body.isSleeping());
  EXPECT_NEAR(body.object().transform().position().x, 0.3f * 250 * s.dt(), 0.01f);
}
