/*
 * Tests how an animated player answers won fights, strength changes, failure and footfalls, with a
 * working animator and a silent audio backend. The fixture builds the animation states in code,
 * then spawns a sound object and a player wired to shared assets by name. Tests raise channels or
 * write the strength, let frames pass, and read back the animator state, the sound requests, the
 * impulse count and the enemies reported hit. Frames matter because a punch normally lands from an
 * event inside its clip, not from the call that starts it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/vcam/camera_system.h"
#include "game/combat/enemy.h"
#include "game/player/player_animation.h"
#include "player_fixture.h"

using namespace engine;
using game::Enemy;
using game::EnemyChannelSO;
using game::TriggerChannelSO;
using ::testing::ElementsAre;

namespace {

std::shared_ptr<AnimationClip> clip(const std::string& name, float length, bool loop, std::vector<ClipEvent> events = {}) {
  auto c = std::make_shared<AnimationClip>();
  c->name = name;
  c->length = length;
  c->loop = loop;
  for (ClipEvent& e : events) c->addEvent(std::move(e));
  return c;
}

// Run (footfalls), Punch (impact at 0.3 s, reached by the "Punch" trigger from anywhere), and
// plain states for the stumble and the finisher.
void buildController(AnimatorController& c) {
  c.addParameter("Punch", ParameterType::Trigger);
  c.addState(AnimatorState{"Run", clip("run", 0.5f, true, {{0.1f, "TriggerSound", {}}}), 1, true, true});
  c.addState(AnimatorState{"Punch", clip("punch", 0.6f, false, {{0.3f, "EnemyHit", {}}})});
  for (const char* name : {"Stumble", "Finish"}) c.addState(AnimatorState{name, clip(name, 0.5f, false)});
  // Punch is the one state with a transition. Stumble and Finish have none, so they are reached by
  // being played by name.
  AnimatorTransition punch;
  punch.from = std::string(AnimatorTransition::kAnyState);
  punch.to = "Punch";
  punch.conditions = {TransitionCondition::trigger("Punch")};
  c.addTransition(punch);
}

// The order of the channels matters: the tests expect "hit" on channel 0 and "step" on channel 1.
const char* const kSound = R"({"name": "Sound", "components": [{"type": "SoundManager",
  "_channels": [{"component": "Sound/Hit:AudioChannel"}, {"component": "Sound/Step:AudioChannel"}],
  "_clips": [{"Name": "hit", "Clip": "hit"}, {"Name": "step", "Clip": "step"}]}],
  "children": [{"name": "Hit", "components": [{"type": "AudioChannel"}]}, {"name": "Step", "components": [{"type": "AudioChannel"}]}]})";

// "Punch" must match the trigger parameter in buildController, and "Stumble" and "Finish" its
// state names. The asset names must match those the fixture asks for, or the tests would raise
// channels this player does not hear.
const char* const kPlayer = R"({"name": "Player", "components": [
  {"type": "Animator", "controller": {"asset": "PlayerAnims"}},
  {"type": "ImpulseSource"},
  {"type": "StepManager"},
  {"type": "PlayerAnimController", "_animator": {"component": "Player:Animator"}, "_punchAnimTrigger": "Punch",
   "_strength": {"asset": "Strength"}, "_stumble": "Stumble", "_finishPunch": "Finish",
   "_punchTrigger": {"asset": "PlayerPunch"}, "_enemyHit": {"asset": "EnemyHit"}, "_failTrigger": {"asset": "Fail"},
   "_startTrigger": {"asset": "Start"}, "_finishPunchTrigger": {"asset": "FinishPunch"}}]})";

struct HitLog {
  std::vector<Enemy*> enemies;
  void Heard(Enemy* e) { enemies.push_back(e); }
};

class Animation : public player_test::PlayerFixture {
 protected:
  // Members initialise in declaration order, so filling the controller here gives the player its
  // states before it is spawned below.
  AnimatorController& controller = [this]() -> AnimatorController& {
    auto& c = asset<AnimatorController>("PlayerAnims");
    buildController(c);
    return c;
  }();
  Quellan::FloatSO& strength = floatVar("Strength", 20);
  EnemyChannelSO& playerPunch = asset<EnemyChannelSO>("PlayerPunch");
  EnemyChannelSO& enemyHit = asset<EnemyChannelSO>("EnemyHit");
  TriggerChannelSO& fail = asset<TriggerChannelSO>("Fail");
  TriggerChannelSO& start = asset<TriggerChannelSO>("Start");
  TriggerChannelSO& finishPunch = asset<TriggerChannelSO>("FinishPunch");
  // Records sound requests. takeRequests() hands them over and empties the record, so tests call
  // it once first to drop earlier sounds.
  SilentBackend& silent = *AudioSystem::of(t.world).silent();
  SceneObject& sound = spawn(kSound);
  SceneObject& player = spawn(kPlayer);
  Animator& animator = *player.getComponent<Animator>();
  HitLog hits;

  void SetUp() override {
    enemyHit.AddListener(bind<&HitLog::Heard>(&hits));
    t.frame();
  }
  // An enemy as the channels carry it: only its identity matters here, so it never activates.
  Enemy& enemy(const char* name) {
    SceneObject& o = t.make(name);
    // Must come before addComponent, or the Enemy would join an active object.
    o.setActive(false);
    return o.addComponent<Enemy>();
  }
  size_t shakes() { return CameraSystem::of(t.world).impulseCount(); }
};

}  // namespace

// A won fight starts the punch with its shake and sound; the punch animation's impact event lands
// it on that enemy, once.
TEST_F(Animation, WonFightPunchesAndTheImpactLandsIt) {
  Enemy& a = enemy("A");
  silent.takeRequests();
  playerPunch.Invoke(&a);
  EXPECT_EQ(shakes(), 1u);
  auto sounds = silent.takeRequests();
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].clip, &AudioClip::get("hit"));
  EXPECT_EQ(sounds[0].channel, 0);
  EXPECT_GE(sounds[0].pitch, 0.8f);
  EXPECT_LE(sounds[0].pitch, 1.2f);
  EXPECT_EQ(sounds[0].volume, 1.0f);

  // The trigger takes effect when the animator next updates, so the state is read a frame later.
  t.frame();
  EXPECT_EQ(animator.currentStateName(), "Punch");
  EXPECT_TRUE(hits.enemies.empty()) << "not before the impact";
  // 31 frames of 1/60 s make about 0.52 s, past the impact at 0.3 s but within the 0.6 s clip.
  t.frames(30);
  EXPECT_THAT(hits.enemies, ElementsAre(&a));

  player.getComponent<game::PlayerAnimController>()->EnemyHit();  // a second impact event
  EXPECT_THAT(hits.enemies, ElementsAre(&a)) << "knocks out only once";
}

TEST_F(Animation, SecondWinLandsTheFirstPunchAtOnce) {
  Enemy& a = enemy("A");
  Enemy& b = enemy("B");
  playerPunch.Invoke(&a);
  // About 0.08 s, well before the impact, so A's hit can only come from the second win.
  t.frames(5);
  playerPunch.Invoke(&b);
  EXPECT_THAT(hits.enemies, ElementsAre(&a));
  t.frames(40);
  EXPECT_THAT(hits.enemies, ElementsAre(&a, &b));
}

// An enemy destroyed before the impact (its scene reloading) is no punch at all any more.
TEST_F(Animation, ImpactOnAGoneEnemyLandsNothing) {
  Enemy& a = enemy("A");
  playerPunch.Invoke(&a);
  destroyNow(a.object());
  t.frames(40);
  EXPECT_TRUE(hits.enemies.empty());
}

TEST_F(Animation, LossOfStrengthStumblesOnlyWhileTheRunIsOn) {
  struct Case {
    const char* what;
    bool started;
    float to;
    bool stumbles;
  };
  // The waiting case must stay first, because the cases share one player and nothing undoes the
  // start.
  const Case cases[] = {
      {"loss before the start", false, 15, false},
      {"loss", true, 15, true},
      {"even fight", true, 20, true},
      {"gain", true, 25, false},
      {"loss to zero", true, 0, false},
      {"loss below zero", true, -3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.started) start.Invoke();
    strength.Value(20);
    // Played after the reset to 20, which may itself be a loss: following the "gain" case it goes
    // from 25 to 20 and would leave Stumble showing.
    animator.play("Run");
    strength.Value(c.to);
    EXPECT_EQ(animator.currentStateName(), c.stumbles ? "Stumble" : "Run");
  }
}

TEST_F(Animation, FailureSwitchesTheAnimatorOff) {
  finishPunch.Invoke();
  EXPECT_EQ(animator.currentStateName(), "Finish");
  EXPECT_TRUE(animator.enabled());
  // Leaves Finish, so that finding it again below proves the second request was obeyed.
  animator.play("Run");
  fail.Invoke();
  EXPECT_FALSE(animator.enabled());
  finishPunch.Invoke();
  EXPECT_EQ(animator.currentStateName(), "Finish") << "still asked for, with nothing driving the skeleton";
  EXPECT_FALSE(animator.enabled());
}

TEST_F(Animation, FootfallsPlayTheStepSound) {
  silent.takeRequests();
  animator.play("Run");
  // One second of a 0.5 s loop passes its event at 0.1 s and 0.6 s, hence two sounds.
  t.frames(60);  // two cycles of the run
  const auto sounds = silent.takeRequests();
  ASSERT_EQ(sounds.size(), 2u);
  for (const auto& s : sounds) {
    EXPECT_EQ(s.clip, &AudioClip::get("step"));
    EXPECT_EQ(s.channel, 1);
    EXPECT_GE(s.pitch, 0.9f);
    EXPECT_LE(s.pitch, 1.1f);
    EXPECT_EQ(s.volume, 0.5f);
  }
}

TEST_F(Animation, ControllerLeavesNoListenersBehind) {
  // The variable and channels outlive the player, so a listener left on them would call into a
  // destroyed controller.
  destroyNow(player);
  EXPECT_TRUE(strength.OnChange.empty());
  EXPECT_EQ(playerPunch.OnTrigger.count(), 0u);
  for (TriggerChannelSO* c : {&fail, &start, &finishPunch}) EXPECT_EQ(c->OnTrigger.listenerCount(), 0u);
}
