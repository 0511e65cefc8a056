/*
 * Checks what a character's punch sets off: an animator state, a camera impulse and the hit sound.
 * The fixture prepares one controller asset and one sound manager, and the tests spawn characters
 * that refer to them, some with pieces left out. Effects are counted through the camera system and
 * the silent backend, with no frame run between a punch and its count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/platform/random.h"
#include "engine/vcam/vcam.h"
#include "game/character/character_animation.h"
#include "support/game_fixture.h"

using namespace engine;
using engine::testing::LogCapture;
using ::testing::HasSubstr;

namespace {

// Idle to start from, Punch, reached by the "Punch" trigger from anywhere, and three punches picked
// at random.
void buildController(AnimatorController& c) {
  c.addParameter("Punch", ParameterType::Trigger);
  for (const char* name : {"Idle", "Punch", "JabA", "JabB", "JabC"}) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = name;
    clip->length = 0.5f;
    const bool idle = std::string(name) == "Idle";
    c.addState(AnimatorState{name, clip, 1, idle, idle});
  }
  // The jabs get no transition; the random punch picks them by state name.
  AnimatorTransition punch;
  punch.from = std::string(AnimatorTransition::kAnyState);
  punch.to = "Punch";
  punch.conditions = {TransitionCondition::trigger("Punch")};
  c.addTransition(punch);
}

// Every character's punch, the player's and each enemy's: the state machine, the camera shake and
// the "hit" sound.
class Controls : public engine::testing::GameFixture {
 protected:
  // Filled while the members are being built, so the states exist before a test spawns an animator
  // that uses the asset.
  AnimatorController& controller = [this]() -> AnimatorController& {
    auto& c = asset<AnimatorController>("Anims");
    buildController(c);
    return c;
  }();
  SilentBackend& silent = *AudioSystem::of(t.world).silent();
  SceneObject& sound = spawn(R"({"name": "Sound", "components": [{"type": "SoundManager",
    "_channels": [{"component": "Sound/Hit:AudioChannel"}], "_clips": [{"Name": "hit", "Clip": "hit"}]}],
    "children": [{"name": "Hit", "components": [{"type": "AudioChannel"}]}]})");

  void SetUp() override { t.frame(); }
  size_t shakes() { return CameraSystem::of(t.world).impulseCount(); }
};

}  // namespace

// The punch every enemy throws back: each of its states with an equal chance, by name as the
// combat code and the scene call it.
TEST_F(Controls, RandomPunchPicksEveryStateAlike) {
  SceneObject& boxer = spawn(R"({"name": "Boxer", "components": [
    {"type": "Animator", "controller": {"asset": "Anims"}}, {"type": "ImpulseSource"},
    {"type": "CharacterAnimationControls", "_animator": {"component": "Boxer:Animator"},
     "_punchAnims": ["JabA", "JabB", "JabC"]}]})");
  auto* controls = boxer.getComponent<game::CharacterAnimationControls>();
  const Operation* punch = TypeRegistry::global().typeOf(*controls)->op("PunchRand");
  ASSERT_NE(punch, nullptr);
  engine::random::seed(11);
  std::map<std::string, int> picked;
  for (int i = 0; i < 600; ++i) {
    punch->call(CallTarget{&boxer, controls, nullptr}, nullptr);
    // Read with no frame in between, so the punch has to enter its state at once.
    ++picked[boxer.getComponent<Animator>()->currentStateName()];
  }
  ASSERT_EQ(picked.size(), 3u);
  // 600 draws over three states average 200 each; a fair pick strays by about 12, so 50 leaves
  // ample room while a state favoured twice over still fails.
  for (const auto& [state, n] : picked) EXPECT_NEAR(n, 200, 50) << state;
  EXPECT_EQ(shakes(), 600u);
}

TEST_F(Controls, PunchWithoutItsPiecesDoesNothing) {
  silent.takeRequests();
  // The first row names a trigger but no animator, the second an animator but neither a trigger
  // nor punch states. The shake source is there in both, so the lack of a shake comes from the
  // missing piece.
  for (const char* fields : {R"("_punchAnimTrigger": "Punch")", R"("_animator": {"component": "Bare:Animator"})"}) {
    SCOPED_TRACE(fields);
    SceneObject& bare = spawn(std::string(R"({"name": "Bare", "components": [{"type": "Animator", "controller": {"asset": "Anims"}},
      {"type": "ImpulseSource"}, {"type": "CharacterAnimationControls", )") +
                              fields + "}]}");
    auto* controls = bare.getComponent<game::CharacterAnimationControls>();
    controls->Punch();
    controls->PunchRand();
    // The next row builds another object named Bare and refers to it by that name.
    destroyNow(bare);
  }
  EXPECT_EQ(shakes(), 0u);
  EXPECT_TRUE(silent.takeRequests().empty());
}

TEST_F(Controls, PunchWithoutAShakeSourceIsReportedOnce) {
  SceneObject& still = spawn(R"({"name": "Still", "components": [{"type": "Animator", "controller": {"asset": "Anims"}},
    {"type": "CharacterAnimationControls", "_animator": {"component": "Still:Animator"}, "_punchAnimTrigger": "Punch"}]})");
  silent.takeRequests();
  auto* controls = still.getComponent<game::CharacterAnimationControls>();
  controls->Punch();
  controls->Punch();
  // Counts errors over the creation and both punches, so none of these steps may add a second one.
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_THAT(log.errors[0], HasSubstr("\"Still\""));
  EXPECT_THAT(log.errors[0], HasSubstr("ImpulseSource"));
  EXPECT_EQ(silent.takeRequests().size(), 2u) << "the punch is still heard";
}
