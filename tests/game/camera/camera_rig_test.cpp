/*
 * Checks a camera whose targets come from shared transform variables and whose x can be held
 * fixed. Building a rig writes a template to temporary content, instantiates it and points the two
 * variables at the new Runner and Boss; Set then copies what the variables hold at that moment
 * into the virtual camera. The target tests read the camera straight after Set, while the x test
 * runs frames and reads the resulting position and rotation.
 */
#include <cmath>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/content.h"
#include "engine/data/registry.h"
#include "engine/data/template.h"
#include "engine/platform/log.h"
#include "engine/vcam/vcam.h"
#include "game/camera/camera_rig.h"
#include "game/camera/register.h"
#include "game/core/register.h"
#include "game/core/variables.h"
#include "support/temp_content.h"
#include "support/test_world.h"

using namespace game;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// A virtual camera with old targets, the runner and the boss as new ones, and the two shared
// transform variables the rig reads.
class CameraRig : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& r = engine::TypeRegistry::global();
    engine::content::registerEngineTypes(r);
    engine::registerVcamTypes(r);
    registerCoreTypes(r);
    registerCameraTypes(r);
    // The sink holds a pointer to this fixture, so TearDown has to replace it before the fixture
    // is gone.
    engine::log::setSink([this](engine::log::Level level, std::string_view text) {
      if (level == engine::log::Level::Error) errors.emplace_back(text);
    });
    files.write("assets/CamFollow.json", R"({"type": "TransformSO"})");
    files.write("assets/CamLook.json", R"({"type": "TransformSO"})");
  }
  void TearDown() override { engine::log::setSink({}); }

  // `rig` holds the SetVirtualCamFromSO fields; `extra` more components on the camera.
  engine::SceneObject& build(const std::string& rig, const std::string& extra = "") {
    // A fresh name for each build, so a later build in the same test cannot be handed an earlier
    // template.
    const std::string name = "rig" + std::to_string(count_++);
    // A rig without fields adds no comma, which keeps the JSON valid. Zero damping lets the camera
    // reach its place within one frame, so the tests can compare exact positions.
    files.write("templates/" + name + ".json", R"({"name": "Rig", "children": [
      {"name": "Runner", "position": [7, 1, 20]}, {"name": "Boss", "position": [2, 3, 40]},
      {"name": "Old Follow", "position": [0, 0, 0]}, {"name": "Old Look", "position": [0, 0, 5]},
      {"name": "VCam", "components": [
        {"type": "VirtualCamera", "follow": {"object": "Rig/Old Follow"}, "lookAt": {"object": "Rig/Old Look"},
         "followOffset": [0, 4, -8], "damping": [0, 0, 0]},
        {"type": "SetVirtualCamFromSO")" + (rig.empty() ? "" : ", " + rig) +
                                                   "}" + extra + "]}]}");
    engine::SceneObject& root = engine::Template::get(name).instantiate(nullptr);
    // Filled after instantiating, because the transforms they point at did not exist before. The
    // variables are shared assets, so each build overwrites the targets of the one before.
    follow().Value(root.transform().find("Runner"));
    look().Value(root.transform().find("Boss"));
    return root;
  }
  static engine::VirtualCamera& vcam(engine::SceneObject& root) {
    return *root.transform().find("VCam")->object().getComponent<engine::VirtualCamera>();
  }
  static SetVirtualCamFromSO& setter(engine::SceneObject& root) {
    return *root.transform().find("VCam")->object().getComponent<SetVirtualCamFromSO>();
  }
  static std::string nameOf(const engine::Ref<engine::Transform>& t) { return t ? t->object().name() : "<none>"; }
  // Looked up on each call rather than held as a member, since SetUp writes the asset files after
  // the members are built.
  Quellan::TransformSO& follow() { return engine::Assets::global().get<Quellan::TransformSO>("CamFollow"); }
  Quellan::TransformSO& look() { return engine::Assets::global().get<Quellan::TransformSO>("CamLook"); }

  engine::testing::TempContent files;
  engine::testing::TestWorld world;
  std::vector<std::string> errors;

 private:
  int count_ = 0;
};

}  // namespace

TEST_F(CameraRig, SetAppliesOnlyTheVariablesItHas) {
  struct Case {
    const char* fields;
    const char* follow;
    const char* look;
  };
  const Case cases[] = {
      {"", "Old Follow", "Old Look"},
      {R"("_look": {"asset": "CamLook"})", "Old Follow", "Boss"},
      {R"("_follow": {"asset": "CamFollow"})", "Runner", "Old Look"},
      {R"("_follow": {"asset": "CamFollow"}, "_look": {"asset": "CamLook"})", "Runner", "Boss"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    engine::SceneObject& root = build(c.fields);
    setter(root).Set();
    EXPECT_EQ(nameOf(vcam(root).follow), c.follow);
    EXPECT_EQ(nameOf(vcam(root).lookAt), c.look);
  }
  EXPECT_TRUE(errors.empty());
}

TEST_F(CameraRig, TargetsAreReadWhenSetIsCalledNotFollowedAfterwards) {
  engine::SceneObject& root = build(R"("_follow": {"asset": "CamFollow"}, "_look": {"asset": "CamLook"})");
  setter(root).Set();
  follow().Value(root.transform().find("Boss"));
  EXPECT_EQ(nameOf(vcam(root).follow), "Runner");
  setter(root).Set();
  EXPECT_EQ(nameOf(vcam(root).follow), "Boss");
  // A variable that holds nothing is still a variable: the camera follows nothing.
  look().Value(nullptr);
  setter(root).Set();
  EXPECT_EQ(nameOf(vcam(root).lookAt), "<none>");
}

TEST_F(CameraRig, LockCameraXPinsXAfterPositioningSoAimingWorksFromThePinnedPlace) {
  // Set by name from the scene, as a wired event would, before the first camera update.
  engine::SceneObject& root = build(R"("_follow": {"asset": "CamFollow"}, "_look": {"asset": "CamLook"})",
                                    R"(, {"type": "LockCameraX", "_xPos": 2},
        {"type": "EventTriggerer", "_triggerType": "OnFirstFrame", "_trigger": [{"target": {"component": "Rig/VCam:SetVirtualCamFromSO"}, "call": "Set"}]})");
  // Set has to run before the camera update within this one frame. Had the camera still followed
  // Old Follow at the origin, it would stand at (2, 4, -8).
  world.frame();
  const engine::CameraState& s = vcam(root).state();
  EXPECT_EQ(s.position, engine::Vec3(2, 5, 12)) << "x pinned; y and z as the runner (7, 1, 20) plus the offset put them";
  EXPECT_EQ(root.transform().find("VCam")->position(), engine::Vec3(2, 5, 12));
  // From x 2 the boss at x 2 is dead ahead; aimed from the unpinned x 7 it would lie to the left.
  const engine::Vec3 forward = s.rotation * engine::Vec3(0, 0, 1);
  // From (2, 5, 12) to the boss at (2, 3, 40) is (0, -2, 28), so x is 0; from x 7 it would be (-5,
  // -2, 28), about -0.175 once normalized.
  EXPECT_NEAR(forward.x, 0, 1e-5f);

  // The runner steers; the camera does not.
  root.transform().find("Runner")->setPosition(engine::Vec3(-3, 1, 30));
  world.frame();
  EXPECT_EQ(vcam(root).state().position, engine::Vec3(2, 5, 22));
}

TEST_F(CameraRig, WithoutAVirtualCameraItSaysSoAndSetDoesNothing) {
  files.write("templates/bare.json",
              R"({"name": "Bare", "components": [{"type": "SetVirtualCamFromSO", "_follow": {"asset": "CamFollow"}}]})");
  engine::SceneObject& bare = engine::Template::get("bare").instantiate(nullptr);
  // The error is already there before Set is called, and it names the object that lacks the
  // camera.
  EXPECT_THAT(errors, Contains(HasSubstr("\"Bare\"")));
  // The check is that this returns: there is a variable to apply but no camera to apply it to.
  bare.getComponent<SetVirtualCamFromSO>()->Set();
}
