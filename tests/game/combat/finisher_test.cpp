/*
 * Drives the punch force, the glove's fire and hits, the champion's launch and the throw picker
 * through small JSON scenes. The spawned objects refer to shared variables and channels by asset
 * name, so a test acts by writing a variable, raising a channel, calling a component or advancing
 * time, and reads the answer from the same assets or from the bodies. The drain of the force is a
 * timer and needs frames; the fire answers a write of the force at once. Fixture members are built
 * in the order they are declared, so the variables have their values before the objects declared
 * below them are spawned.
 */
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "combat_fixture.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/silent_backend.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "game/combat/champ.h"
#include "game/combat/hit_force.h"
#include "game/combat/ht_collider.h"
#include "game/core/game_timer.h"

using namespace combat_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Frames of 1/8 s keep every drain exact in float.
constexpr double kDt = 0.125;

// The asset names have to match those the fixture below asks for, since test and manager meet in
// these shared assets.
const char* const kForce = R"({"name": "Force", "components": [{"type": "HitForceManager",
  "_strength": {"asset": "PlayerStrength"}, "_force": {"asset": "PunchForce"}, "_maxForce": {"asset": "MaxForce"},
  "_forceAdd": {"asset": "ForceAdd"}, "_hit": {"asset": "EnemyHit"},
  "_secondPhase": {"asset": "SecondPhase"}, "_fail": {"asset": "Fail"}, "_end": {"asset": "RunEnd"}}]})";

class Force : public CombatFixture {
 protected:
  Quellan::FloatSO& strength = floatVar("PlayerStrength", 20);
  // Starts away from 0, so a manager that reset the force can be told from one that never ran.
  Quellan::FloatSO& force = floatVar("PunchForce", 33);
  Quellan::FloatSO& maxForce = floatVar("MaxForce", 50);
  Quellan::FloatSO& forceAdd = floatVar("ForceAdd", 20);
  game::EnemyChannelSO& hit = asset<game::EnemyChannelSO>("EnemyHit");
  game::TriggerChannelSO& secondPhase = asset<game::TriggerChannelSO>("SecondPhase");
  game::TriggerChannelSO& fail = asset<game::TriggerChannelSO>("Fail");
  game::TriggerChannelSO& runEnd = asset<game::TriggerChannelSO>("RunEnd");

  // Built and through its first frame, which starts the drain from 0.
  engine::SceneObject& manager() {
    engine::SceneObject& o = spawn(kForce);
    t.frame(kDt);
    return o;
  }
};

}  // namespace

// At 3 a second, a frame of 1/8 s takes 0.375 and 16 frames take 6: 10 goes to 4, and the next 6
// would end at -2 but for the clamp.
TEST_F(Force, StartsAtZeroAndDrainsThreeASecondOfRealTimeDownToZero) {
  manager();
  EXPECT_EQ(force.Value(), 0);
  t.world.clock().setTimeScale(0);  // game time stands still; the drain goes on
  force.Value(10);
  t.frames(16, kDt);
  EXPECT_FLOAT_EQ(force.Value(), 4);
  t.frames(16, kDt);
  EXPECT_EQ(force.Value(), 0);

  Events events;
  force.Value(10);
  // Discards the trace of the write of 10, which leaves the lines of a single frame: 10 - 0.375 =
  // 9.625.
  events.take();
  t.frame(kDt);
  EXPECT_THAT(events.take("PunchForce"), ElementsAre("var PunchForce 9.625", "var PunchForce 9.625"))
      << "the drain and the clamp are two writes";
}

// A hit adds without a bound; the next drain clamps, unless the drain has stopped.
TEST_F(Force, HitsAddTheirForceAndOnlyTheDrainClampsIt) {
  manager();
  force.Value(45);
  hit.Invoke(nullptr);  // whatever enemy was hit
  EXPECT_EQ(force.Value(), 65);
  // The drain takes 65 to 64.625, and the clamp then cuts it to the maximum of 50.
  t.frame(kDt);
  EXPECT_EQ(force.Value(), 50);
}

TEST_F(Force, SecondPhaseFailAndEndEachFreezeTheForce) {
  struct Case {
    const char* what;
    game::TriggerChannelSO* channel;
  };
  const Case cases[] = {{"second phase", &secondPhase}, {"fail", &fail}, {"run end", &runEnd}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A frozen manager stays frozen, so each channel gets a new one. The old one is destroyed at
    // the end of the row, because two living managers would both add 20 for a hit.
    engine::SceneObject& o = manager();
    force.Value(45);
    c.channel->Invoke();
    hit.Invoke(nullptr);
    hit.Invoke(nullptr);
    t.frames(16, kDt);
    // 45 + 20 + 20: hits still count after the freeze and may pass the maximum of 50.
    EXPECT_EQ(force.Value(), 85) << "no drain and no clamp once frozen";
    c.channel->Invoke();  // stopping again changes nothing
    t.frame(kDt);
    EXPECT_EQ(force.Value(), 85);
    engine::destroyNow(o);
  }
}

// A timer that ends earlier in the same pass (the fall grace period failing the run) freezes the
// force before the drain's own tick of that pass.
TEST_F(Force, AFreezeFromAnEarlierTimerInTheSamePassDrainsNoMore) {
  // Created before the manager, so that it comes ahead of the drain in the pass. With frames of
  // 1/8 s, 0.3 s is over at 0.375 s, well within the frames run below.
  Quellan::GameTimer::CreateTimer("Coyote Time", 0.3f, [this] { fail.Invoke(); });
  manager();
  force.Value(30);
  struct Probe {
    Quellan::FloatSO* force;
    float atFail = -1;
    void Heard() { atFail = force->Value(); }
  } probe{&force};
  fail.AddListener(engine::bind<&Probe::Heard>(&probe));
  t.frames(8, kDt);
  fail.RemoveListener(engine::bind<&Probe::Heard>(&probe));
  ASSERT_GT(probe.atFail, 0) << "the run failed";
  EXPECT_LT(probe.atFail, 30) << "after some draining";
  // One more drain in that pass would leave the force 0.375 lower.
  EXPECT_EQ(force.Value(), probe.atFail);
}

TEST_F(Force, LossesOfStrengthTakeTheirSizeOffTheForce) {
  struct Case {
    const char* what;
    float force, strengthTo, after;
  };
  // The strength starts each row at 20, so 13 is a loss of 7: 5 - 7 stops at 0, and 30 - 7 = 23.
  // Writing 20 over 20 still reaches the manager as a loss of 0, which is enough to clamp 80 to
  // 50.
  const Case cases[] = {
      {"a loss of 7 at 5 bottoms out at 0", 5, 13, 0},
      {"a loss of 7 at 30", 30, 13, 23},
      {"a gain changes nothing", 30, 40, 30},
      {"a write that keeps the strength clamps to the maximum", 80, 20, 50},
  };
  manager();
  // The freeze stops the timer but not the reaction to lost strength, which the rows go on to
  // check.
  secondPhase.Invoke();  // the drain would muddle the sums
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The strength is put back before the force is set, because the way back can itself be a loss:
    // from 40 to 20 it takes 20 off the force, which the next line then overwrites.
    strength.Value(20);
    force.Value(c.force);
    strength.Value(c.strengthTo);
    EXPECT_EQ(force.Value(), c.after);
  }
}

// The drain is a process-wide timer: it must not go on for a switched-off manager, nor come back
// twice, nor outlive a manager whose scene was reloaded.
TEST_F(Force, TheDrainPausesWhileSwitchedOffAndNeverOutlivesItsManager) {
  engine::SceneObject& a = manager();
  force.Value(30);
  a.setActive(false);
  t.frames(8, kDt);
  EXPECT_EQ(force.Value(), 30);
  a.setActive(true);
  a.setActive(false);
  a.setActive(true);
  // Eight frames make one second, so a single drain takes 3 and leaves 27. Two drains running
  // after the off and on would leave 24.
  t.frames(8, kDt);
  EXPECT_FLOAT_EQ(force.Value(), 27) << "resumed, once";

  secondPhase.Invoke();
  a.setActive(false);
  a.setActive(true);
  t.frames(8, kDt);
  EXPECT_FLOAT_EQ(force.Value(), 27) << "a frozen force stays frozen";

  engine::destroyNow(a);
  // The new manager drains although the old one was frozen, and a drain left over from the old one
  // would again show as 24.
  manager();  // the next attempt
  force.Value(30);
  t.frames(8, kDt);
  EXPECT_FLOAT_EQ(force.Value(), 27);
}

// Given just the force, the manager names the other references in one error and stays idle:
// neither the frames nor the hit move the force.
TEST_F(Force, AManagerWithoutItsVariablesSaysSo) {
  spawn(R"({"name": "Force", "components": [{"type": "HitForceManager", "_force": {"asset": "PunchForce"}}]})");
  t.frames(4, kDt);
  hit.Invoke(nullptr);
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0], "\"Force\": HitForceManager is missing _strength, _maxForce, _forceAdd, _hit, _secondPhase, _fail, _end");
  EXPECT_EQ(force.Value(), 33) << "a manager that is not wired never runs: no reset, no drain";
}

namespace {

const char* const kGlove = R"({"name": "Glove", "components": [{"type": "GloveFireManager",
  "_particles": {"component": "Glove/Fire:ParticleEmitter"}, "_force": {"asset": "PunchForce"}, "_maxForce": {"asset": "MaxForce"},
  "_treshold": 10, "_minScale": 0.5, "_maxScale": 1.5, "_minEmission": 5, "_maxEmission": 25}],
  "children": [{"name": "Fire", "components": [{"type": "ParticleEmitter"}]}]})";

class Fire : public CombatFixture {
 protected:
  Quellan::FloatSO& force = floatVar("PunchForce", 30);
  Quellan::FloatSO& maxForce = floatVar("MaxForce", 50);
  engine::SceneObject& glove = spawn(kGlove);
  // Looked up inside the spawned glove, so it must stay below `glove` and above the transform
  // taken from it.
  engine::ParticleEmitter& fire = *glove.transform().find("Fire")->object().getComponent<engine::ParticleEmitter>();
  engine::Transform& fireTransform = fire.transform();
};

}  // namespace

// The fire's share is how far the force has come from the threshold to the maximum: 30 between 10
// and 50 is (30 - 10) / 40 = 0.5, giving scale 1 and emission 15. When the maximum is not above
// the threshold there is no span to divide by, and any force that reaches the threshold gets the
// full 1.5 and 25.
TEST_F(Fire, TheFireGrowsFromTheThresholdToTheMaximum) {
  struct Case {
    const char* what;
    float maxForce, force;
    bool shown;
    float scale, emission;
  };
  const Case cases[] = {
      {"below the threshold: no fire", 50, 9, false, 0, 0},
      {"at the threshold", 50, 10, true, 0.5f, 5},
      {"half way", 50, 30, true, 1, 15},
      {"past the maximum", 50, 60, true, 1.5f, 25},
      {"a maximum at the threshold: full fire", 10, 10, true, 1.5f, 25},
      {"a maximum at the threshold: still none below", 10, 9.5f, false, 0, 0},
      {"a maximum below the threshold: full fire", 5, 20, true, 1.5f, 25},
  };
  t.frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    maxForce.Value(c.maxForce);
    force.Value(c.force);
    EXPECT_EQ(fire.object().activeSelf(), c.shown);
    if (!c.shown) continue;
    EXPECT_FLOAT_EQ(fireTransform.localScale().x, c.scale);
    // Built from x alone, this vector checks that all three axes share one scale.
    EXPECT_EQ(fireTransform.localScale(), engine::Vec3(fireTransform.localScale().x));
    EXPECT_FLOAT_EQ(fire.emissionRate, c.emission);
  }
}

TEST_F(Fire, TheFireFollowsTheForceFromBeforeTheFirstFrameUntilSwitchedOff) {
  EXPECT_EQ(fireTransform.localScale(), engine::Vec3(1)) << "not before its first frame";
  t.frame();
  EXPECT_FLOAT_EQ(fireTransform.localScale().x, 1);
  EXPECT_FLOAT_EQ(fire.emissionRate, 15);
  // 5 is below the threshold of 10 and puts the fire out; 50 must both show it again and bring the
  // full emission.
  force.Value(5);
  force.Value(50);
  EXPECT_TRUE(fire.object().activeSelf()) << "lit again";
  EXPECT_FLOAT_EQ(fire.emissionRate, 25);

  glove.getComponent<game::GloveFireManager>()->setEnabled(false);
  // A manager still listening would hide the fire at 0.
  force.Value(0);
  EXPECT_TRUE(fire.object().activeSelf());
  EXPECT_FLOAT_EQ(fire.emissionRate, 25);
}

namespace {

// An enemy whose parts are a box in its own body and an arm with a body of its own.
std::string enemyJson(const std::string& name, float x) {
  // The arm's own RigidBody makes a touch there report the arm and not the enemy, so the enemy has
  // to be found further up. The torso has no body and belongs to the root's, of mass 2.
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x) + R"(, 0, 0], "components": [
    {"type": "RigidBody", "mass": 2}, {"type": "Enemy"}],
    "children": [
      {"name": "Torso", "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]},
      {"name": "Arm", "position": [0, 0, -1], "components": [{"type": "RigidBody"}, {"type": "BoxCollider", "size": [1, 1, 1]}]}]})";
}

class Hits : public CombatFixture {
 protected:
  game::EnemyChannelSO& enemyHit = asset<game::EnemyChannelSO>("EnemyHit");
  // Well away from the enemies, so only the touches a test makes reach it.
  engine::SceneObject& glove = spawn(R"({"name": "Glove", "position": [0, 10, 0], "components": [{"type": "RigidBody", "isKinematic": true},
    {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}, {"type": "HtCollider", "_enemyHit": {"asset": "EnemyHit"}}]})");
  game::HtCollider& collider = *glove.getComponent<game::HtCollider>();
  Heard heard;

  Hits() { enemyHit.AddListener(engine::bind<&Heard::Enemy>(&heard)); }
  // Members are destroyed after this body has run, so the listener is gone before `heard` is.
  ~Hits() override { enemyHit.RemoveListener(engine::bind<&Heard::Enemy>(&heard)); }

  game::Enemy& enemy(const std::string& name, float x = 0) { return *spawn(enemyJson(name, x)).getComponent<game::Enemy>(); }
  static engine::SceneObject& part(game::Enemy& e, const char* path) { return e.object().transform().find(path)->object(); }
  // A touch of the part as the physics world reports it to the glove.
  void touch(engine::SceneObject& part, const engine::Vec3& at) {
    engine::Contact c;
    engine::Collider* touched = part.getComponent<engine::Collider>();
    c.otherCollider = touched;
    // `other` is the object whose body owns the collider: the enemy's root for the torso, the arm
    // itself for the arm. A collider without a body stands for itself.
    c.other = touched->attachedBody() ? &touched->attachedBody()->object() : &part;
    c.thisCollider = glove.getComponent<engine::Collider>();
    c.points.push_back({at, engine::Vec3(0, 0, -1), 0});
    collider.contactBegin(c);
  }
};

}  // namespace

// The crate has a body but no enemy and goes unheard. `a` is touched three times on two parts and
// reported once, and the touch of `b` in between does not make it count again.
TEST_F(Hits, EachEnemyIsHitOnceWhateverPartIsTouched) {
  game::Enemy& a = enemy("A");
  game::Enemy& b = enemy("B", 5);
  engine::SceneObject& crate = spawn(R"({"name": "Crate", "components": [{"type": "RigidBody"}, {"type": "BoxCollider"}]})");
  t.physicsStep();
  touch(crate, engine::Vec3(0));
  touch(part(a, "Arm"), engine::Vec3(0));
  touch(part(a, "Torso"), engine::Vec3(0));
  touch(part(b, "Torso"), engine::Vec3(5, 0, 0));
  touch(part(a, "Arm"), engine::Vec3(0));
  EXPECT_THAT(heard.enemies, ElementsAre(&a, &b));

  // A new enemy in the place of a destroyed one is a new enemy, even at the same address.
  engine::destroyNow(b.object());
  game::Enemy& c = enemy("C", 5);
  touch(part(c, "Torso"), engine::Vec3(5, 0, 0));
  // `b` no longer exists here; its address is compared but not read.
  EXPECT_THAT(heard.enemies, ElementsAre(&a, &b, &c));
}

// The knock is along the collider's own up, on the enemy's own body, at the point of contact.
TEST_F(Hits, TheKnockGoesToTheEnemysOwnBodyAlongTheCollidersUp) {
  glove.transform().setEulerAngles(engine::Vec3(0, 0, 90));  // up now points along −x
  game::Enemy& a = enemy("A");
  t.physicsStep();
  // The point lies off the enemy's centre, so the push also turns it: (0, 1, -1) crossed with
  // (-10, 0, 0) gives (0, 10, 10).
  touch(part(a, "Arm"), engine::Vec3(0, 1, -1));
  const engine::Vec3 v = a.object().getComponent<engine::RigidBody>()->velocity();
  EXPECT_NEAR(v.x, -5, 1e-4f) << "10 over a mass of 2";
  EXPECT_NEAR(v.y, 0, 1e-4f);
  EXPECT_NEAR(v.z, 0, 1e-4f);
  EXPECT_GT(glm::length(a.object().getComponent<engine::RigidBody>()->angularVelocity()), 0.1f) << "off its centre";
  EXPECT_EQ(part(a, "Arm").getComponent<engine::RigidBody>()->velocity(), engine::Vec3(0)) << "not the touched part";
}

// Through the physics world: a glove swung into an enemy touches both its parts in one go.
TEST_F(Hits, ASwingThroughTwoPartsRaisesTheHitOnce) {
  // Sits on the glove beside the HtCollider and notes which parts were really touched. Without
  // that proof, a single raise could also mean that one part was missed.
  struct Touches : engine::Component {
    std::set<std::string> parts;
    void contactBegin(const engine::Contact& c) override { parts.insert(c.otherCollider->object().name()); }
  };
  auto& touches = glove.addComponent<Touches>();
  game::Enemy& a = enemy("A");
  // The torso ends at z = -0.5, where the arm begins, and the glove reaches 0.25 to either side of
  // it. Forty moves of 0.1 carry it from x = -3 to 1, across the place where both boxes stand.
  glove.transform().setPosition(engine::Vec3(-3, 0, -0.5f));  // level with the seam of torso and arm
  for (int i = 0; i < 40; ++i) {
    glove.transform().translate(engine::Vec3(0.1f, 0, 0));
    t.physicsStep();
  }
  ASSERT_EQ(touches.parts, (std::set<std::string>{"Arm", "Torso"}));
  EXPECT_THAT(heard.enemies, ElementsAre(&a));
}

namespace {

// The champion has four bodies: the root, Hips, Head and Tip. Cape has none, so Tip must be found
// beneath an object without a body.
class Champion : public CombatFixture {
 protected:
  Quellan::FloatSO& strength = floatVar("PlayerStrength", 30);
  Quellan::FloatSO& force = floatVar("PunchForce", 40);
  Quellan::FloatSO& maxVelocity = floatVar("MaxVelocity", 30);
  engine::SilentBackend& silent = *engine::AudioSystem::of(t.world).silent();
  engine::SceneObject& sound = spawn(R"({"name": "Sound", "components": [{"type": "SoundManager",
    "_channels": [{"component": "Sound/Hit:AudioChannel"}], "_clips": [{"Name": "hit", "Clip": "hit"}]}],
    "children": [{"name": "Hit", "components": [{"type": "AudioChannel"}]}]})");
  engine::SceneObject& champ = spawn(R"({"name": "Champ", "components": [{"type": "RigidBody"}, {"type": "BoxCollider"},
    {"type": "Champ", "_strength": {"asset": "PlayerStrength"}, "_force": {"asset": "PunchForce"}, "_maxVelocity": {"asset": "MaxVelocity"}}],
    "children": [
      {"name": "Hips", "position": [0, 2, 0], "components": [{"type": "RigidBody"}, {"type": "SphereCollider", "radius": 0.2}],
       "children": [{"name": "Head", "position": [0, 1, 0], "components": [{"type": "RigidBody"}, {"type": "SphereCollider", "radius": 0.2}]}]},
      {"name": "Cape", "position": [2, 0, 0], "children": [
        {"name": "Tip", "components": [{"type": "RigidBody"}, {"type": "SphereCollider", "radius": 0.2}]}]}]})");

  Champion() { t.physicsStep(); }

  std::vector<engine::Vec3> velocities() {
    std::vector<engine::Vec3> out;
    for (const char* path : {"", "Hips", "Hips/Head", "Cape/Tip"}) {
      // An empty path stands for the champion itself.
      engine::SceneObject& o = *path ? champ.transform().find(path)->object() : champ;
      out.push_back(o.getComponent<engine::RigidBody>()->velocity());
    }
    return out;
  }
};

}  // namespace

TEST_F(Champion, TheLaunchSpeedGrowsWithForceAndStrengthUpToTheMaximum) {
  struct Case {
    float force, strength, maxVelocity, forward;
  };
  // The forward speed fits half the sum of force and strength, held between 0 and the maximum: (40
  // + 30) / 2 = 35 is cut to 30, (0 + 10) / 2 = 5, and (0 - 20) / 2 = -10 becomes 0.
  const Case cases[] = {{40, 30, 30, 30}, {0, 10, 30, 5}, {10, 10, 100, 10}, {0, -20, 30, 0}};
  for (const Case& c : cases) {
    force.Value(c.force);
    strength.Value(c.strength);
    maxVelocity.Value(c.maxVelocity);
    silent.takeRequests();
    ASSERT_EQ(engine::TypeRegistry::global().callOnComponents(champ, "Throw"), 1);  // by name, as the finisher calls it
    const engine::Vec3 launch(0, 20, c.forward);
    // The root stays still while the other three bodies share one speed. The rows reuse the same
    // champion, so exact values show that a launch replaces the former speed and does not add to
    // it.
    EXPECT_THAT(velocities(), ElementsAre(engine::Vec3(0), launch, launch, launch)) << c.force << " " << c.strength;
    const auto sounds = silent.takeRequests();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].clip, &engine::AudioClip::get("hit"));
    EXPECT_EQ(sounds[0].channel, 0);
    EXPECT_GE(sounds[0].pitch, 0.8f);
    EXPECT_LE(sounds[0].pitch, 1.2f);
    EXPECT_EQ(sounds[0].volume, 1.0f);
  }
}

TEST_F(Champion, TheLandingPlateStopsItWithAHop) {
  champ.getComponent<game::Champ>()->Throw();
  ASSERT_EQ(engine::TypeRegistry::global().callOnComponents(champ, "Stop"), 1);
  // The throw left (0, 20, 30) on the parts. Stop overwrites it whole: the forward speed goes and
  // the upward speed becomes 10.
  const engine::Vec3 hop(0, 10, 0);
  EXPECT_THAT(velocities(), ElementsAre(engine::Vec3(0), hop, hop, hop));
}

TEST_F(CombatFixture, TheThrowPickerSetsTheSharedImpulse) {
  auto& impulse = asset<Quellan::Vector3SO>("Throw");
  engine::SceneObject& o = spawn(R"({"name": "Picker", "components": [{"type": "SetEnemyThrow", "_throw": {"asset": "Throw"},
    "_firstValue": [0, 1, 2], "_secondValue": [3, 4, 5], "_thirdValue": [-6, 7, 8]}]})");
  Events events;
  struct Case {
    const char* op;
    engine::Vec3 value;
  };
  const Case cases[] = {{"SetSecondThrow", {3, 4, 5}}, {"SetFirstThrow", {0, 1, 2}}, {"SetThirdThrow", {-6, 7, 8}}};
  for (const Case& c : cases) {
    ASSERT_EQ(engine::TypeRegistry::global().callOnComponents(o, c.op), 1) << c.op;
    EXPECT_EQ(impulse.Value(), c.value) << c.op;
  }
  const auto lines = engine::trace::takeCaptured();
  ASSERT_EQ(lines.size(), 3u);
  // The text before "kind" is cut off and not compared. The first line belongs to SetSecondThrow,
  // the first row of the table, and carries a change of [0,0,0] beside the value written.
  EXPECT_EQ(lines[0].substr(lines[0].find("\"kind\"")), R"("kind":"var","name":"Throw","value":[3,4,5],"change":[0,0,0]})");
}
