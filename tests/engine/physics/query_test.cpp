#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/data/content_error.h"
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
  crate.getComponent<RigidBody>()->setUseGravity(false);
  crate.setLayer(7);
  s.steps(1);

  struct Case {
    uint32_t mask;
    bool triggers;
    const char* hit;  // nullptr: nothing
    float distance;
  };
  const Case cases[] = {
      {kAllLayers, false, "near", 2.5f}, {1u << 3, false, "near", 2.5f}, {1u << 5, false, "far", 5.5f},
      {1u << 7, false, "crate", 8.5f},   {1u << 3, true, "sensor", 1},   {1u << 4, false, nullptr, 0},
      {0, true, nullptr, 0},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    const bool got = s.physics.raycast(Vec3(0), Vec3(0, 0, 2), 100, c.mask, hit, c.triggers);
    ASSERT_EQ(got, c.hit != nullptr) << "mask " << c.mask;
    if (!got) continue;
    EXPECT_EQ(hit.collider->object().name(), c.hit) << "mask " << c.mask;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << "mask " << c.mask;
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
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
  for (const Case c : {Case{R"([[3, 7]])", true}, Case{R"([["Ground", "Bot"]])", true}, Case{R"([[3, 3], [7, 7]])", false}}) {
    PhysicsScene s;
    s.physics.loadLayerMatrix(nlohmann::json::parse(std::string(R"({"layerNames": {"3": "Ground", "7": "Bot"}, "ignore": )") + c.ignore + "}"));
    s.floor().setLayer(3);
    SceneObject& bot = s.bodyBox("bot", Vec3(0, 1, 0));
    bot.setLayer(7);
    s.probe(bot, "bot");
    s.steps(60);
    if (c.falls) {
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
  m.setCollides(0, 9, false);
  s.physics.setLayers(m);
  s.floor();
  SceneObject& crate = s.bodyBox("crate", Vec3(0, 0.5f, 0));
  s.probe(crate, "crate");
  s.steps(30);
  EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.02f);
  crate.setLayer(9);
  s.steps(30);
  EXPECT_LT(crate.transform().position().y, -0.5f);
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
      ADD_FAILURE() << c.json << " was accepted";
    } catch (const ContentError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}
