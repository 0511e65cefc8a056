/*
 * Loads animator controllers and clips from JSON files in a temporary content folder, then either
 * runs them on a scene object or checks the error that a faulty file gives. The fixture registers
 * the types once and empties the clip cache around each test, since the registry, the clip cache
 * and the asset store are shared by the whole process. A test writes its files first and loads
 * them afterwards, by asset name or through a component that refers to them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "engine/data/content.h"
#include "support/temp_content.h"

using namespace engine;
using engine::testing::armAngleZ;
using engine::testing::EventProbe;
using engine::testing::TempContent;
using engine::testing::TestWorld;
using ::testing::HasSubstr;

namespace {

class ControllerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool once = [] {
      registerAnimTypes(TypeRegistry::global());
      engine::testing::registerEventProbe();
      return true;
    }();
    (void)once;
    // Without this, a clip cached earlier under the same path could be returned instead of the
    // file written below.
    clips::clearCache();
    // A rotation key is time followed by degrees about x, y and z, so the arm turns 90 degrees
    // about z in 1 s.
    content.write("anims/wave.json", R"({
      "loop": true,
      "tracks": [{"bone": "Arm", "rotation": {"keys": [[0, 0, 0, 0], [1, 0, 0, 90]]}}],
      "events": [{"time": 0.5, "call": "Mark", "string": "wave"}]})");
  }
  void TearDown() override { clips::clearCache(); }
  TempContent content;
};

TEST_F(ControllerFiles, ASceneObjectRunsAControllerAssetWithClipFiles) {
  // Waving is listed second, so its default mark has to win over the order. The transition needs
  // both parameters, and the test sets only Wave: Tired must get its true from the file.
  content.write("assets/anims/Hero.json", R"({
    "type": "AnimatorController",
    "parameters": [{"name": "Wave", "type": "trigger"}, {"name": "Tired", "type": "bool", "default": true}],
    "states": [{"name": "Idle", "clip": null},
               {"name": "Waving", "clip": "anims/wave.json", "speed": 2, "default": true}],
    "transitions": [{"from": "*", "to": "Idle", "conditions": [{"param": "Wave"}, {"param": "Tired"}]}]})");
  TestWorld t;
  LoadContext ctx("content/scenes/test.json");
  SceneObject& hero = content::buildObject(Json::parse(R"({
    "name": "Hero",
    "components": [{"type": "Animator", "controller": {"asset": "Hero"}}, {"type": "AnimEventProbe"}],
    "children": [{"name": "Arm"}]})"),
                                           t.scene(), nullptr, ctx);
  ctx.runFixups();
  t.scene().finishBuild(hero);

  auto* animator = hero.getComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->currentStateName(), "Waving") << "the state marked default";
  // Two frames of 0.125 s at speed 2 bring the clip to 0.5 s, which is 45 of the 90 degrees and
  // exactly the time of the event.
  t.frames(2, 0.125);  // half a second of a clip played twice as fast
  EXPECT_NEAR(armAngleZ(*hero.transform().find("Arm")), 45.0f, 0.01f);
  EXPECT_THAT(hero.getComponent<EventProbe>()->marks, ::testing::ElementsAre("wave"));

  const std::any trigger = std::string("Wave");
  TypeRegistry::global().callOnComponents(hero, "SetTrigger", &trigger);  // as a wired call or an event would
  t.frame();
  EXPECT_EQ(animator->currentStateName(), "Idle");
}

TEST_F(ControllerFiles, MistakesAreNamedWithFileAndPath) {
  struct Case {
    const char* states;
    const char* transitions;
    const char* message;
  };
  // The first two strings are spliced into one controller file, and the third must occur in the
  // error. A fault inside a clip file is reported under that clip's own path, not the
  // controller's.
  const Case cases[] = {
      {R"([{"name": "Idle", "clip": "anims/wave.json"}])", R"([{"from": "Idle", "to": "Jump", "exitTime": 1}])",
       "content/assets/Bad.json: /transitions/0/to: no state named \"Jump\""},
      {R"([{"name": "Idle", "clip": "anims/missing.json"}])", "[]",
       "content/assets/Bad.json: /states/0/clip: no clip file content/anims/missing.json"},
      {R"([{"name": "Idle", "clip": "../secrets/wave.json"}])", "[]",
       "/states/0/clip: \"../secrets/wave.json\" must not leave the content folder"},
      {R"([{"name": "Idle", "clip": "anims/broken.json"}])", "[]",
       "content/anims/broken.json: /tracks/0/rotation/keys/1: the key comes before"},
      {R"([{"name": "Idle"}, {"name": "Idle"}])", "[]", "/states/1/name: a state named \"Idle\" exists already"},
      {R"([{"name": "Idle"}, {"name": "Run"}])", R"([{"from": "Idle", "to": "Run", "conditions": [{"param": "Speed", "equals": 1}]}])",
       "/transitions/0/conditions/0: \"Speed\" is a float: compare a float with \"greater\" or \"less\""},
  };
  content.write("anims/broken.json", R"({"tracks": [{"bone": "Arm", "rotation": {"keys": [[0.5, 0, 0, 0], [0.2, 0, 0, 9]]}}]})");
  for (const Case& c : cases) {
    content.write("assets/Bad.json",
                  std::string(R"({"type": "AnimatorController", "parameters": [{"name": "Speed", "type": "float"}], "states": )") +
                      c.states + R"(, "transitions": )" + c.transitions + "}");
    // The rows all reuse the name "Bad", so the store is emptied after the file is rewritten and
    // before it is loaded again.
    Assets::global().reset();
    try {
      Assets::global().get<AnimatorController>("Bad");
      ADD_FAILURE() << "loaded: " << c.message;
    } catch (const ContentError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
    EXPECT_FALSE(Assets::global().isLoaded("Bad")) << "nothing half-loaded stays";
  }
}

}  // namespace
