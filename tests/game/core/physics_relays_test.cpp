/*
 * Checks two relays that turn physics contacts into wired events, each filtered by a layer mask
 * asset. The trigger relay is built in code: kinematic balls glide through a trigger box and a
 * journal records who entered and left. The hit relay is loaded from JSON, with its event wired to
 * add 1 to a counter asset that the tests read. Both setups turn gravity off and advance physics
 * one step at a time, so the balls move as their components tell them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core_fixtures.h"
#include "engine/data/content.h"
#include "engine/physics/physics.h"
#include "game/core/physics_relays.h"
#include "game/core/variables.h"
#include "support/temp_content.h"
#include "support/test_world.h"

using namespace game;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Moves its object by a fixed offset every physics step.
struct Glide : engine::Component {
  engine::Vec3 step{0.0f};
  void physicsStep() override { object().transform().translate(step); }
};

struct Journal {
  std::vector<std::string> lines;
  void Enter(engine::SceneObject* o) { lines.push_back("enter:" + o->name()); }
  void Exit(engine::SceneObject* o) { lines.push_back("exit:" + o->name()); }
};

// A world without gravity, a trigger volume at the origin with its relay, and kinematic balls that
// glide through it along z.
struct TriggerRig {
  engine::testing::TestWorld t;
  Quellan::LayerMaskSO mask;
  Journal journal;
  EventTriggerCollider* relay = nullptr;

  explicit TriggerRig(uint32_t bits, bool withMask = true) {
    engine::PhysicsWorld::of(t.world).setGravity(engine::Vec3(0));
    mask.Value(Quellan::LayerMask(bits));
    engine::SceneObject& gate = t.make("Gate");
    gate.addComponent<engine::BoxCollider>().setIsTrigger(true);
    relay = &gate.addComponent<EventTriggerCollider>();
    relay->_observedLayers = withMask ? &mask : nullptr;
    relay->OnEnter.AddListener(engine::bind<&Journal::Enter>(&journal));
    relay->OnExit.AddListener(engine::bind<&Journal::Exit>(&journal));
  }
  engine::SceneObject& runner(const std::string& name, int layer) {
    engine::SceneObject& o = t.make(name);
    o.setLayer(layer);
    // From z = -2 at 0.1 a step, the ball is at the centre after 20 steps and at z = 2, clear of
    // the gate, after 40.
    o.transform().setPosition(engine::Vec3(0, 0, -2));
    o.addComponent<engine::RigidBody>().setIsKinematic(true);
    o.addComponent<engine::SphereCollider>().setRadius(0.25f);
    o.addComponent<Glide>().step = engine::Vec3(0, 0, 0.1f);
    return o;
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) t.physicsStep();
  }
};

}  // namespace

TEST(PhysicsRelays, TriggerRelayReportsOnlyObservedLayers) {
  struct Case {
    int layer;
    uint32_t mask;
    bool reported;
  };
  // A layer is a bit number: layer 8 is 1 << 8 = 256. 0x80000101 has bits 0, 8 and 31 set, so
  // layer 8 is reported. Layers 0 and 31 test the two ends of the mask.
  const Case cases[] = {
      {0, 0u, false},  {31, 0u, false},   {0, 0xffffffffu, true}, {31, 0xffffffffu, true},
      {8, 256u, true}, {8, ~256u, false}, {8, 0x80000101u, true},
  };
  for (const Case& c : cases) {
    TriggerRig rig(c.mask);
    rig.runner("Runner", c.layer);
    rig.steps(40);
    if (c.reported) EXPECT_THAT(rig.journal.lines, ElementsAre("enter:Runner", "exit:Runner")) << c.layer << " " << c.mask;
    else EXPECT_THAT(rig.journal.lines, IsEmpty()) << c.layer << " " << c.mask;
  }
}

TEST(PhysicsRelays, TriggerRelayReadsTheMaskAtEachEvent) {
  // The mask is empty when the ball enters and lets layer 3 through when it leaves, so an exit is
  // reported with no enter before it.
  TriggerRig rig(0);
  rig.runner("Runner", 3);
  rig.steps(20);  // inside the gate now
  rig.mask.Value(Quellan::LayerMask(1u << 3));
  rig.steps(20);
  EXPECT_THAT(rig.journal.lines, ElementsAre("exit:Runner"));
}

TEST(PhysicsRelays, RelayWithoutAMaskSaysSoOnceAndReportsNothing) {
  coretest::LogCapture errors;
  // Two balls enter and leave, which gives four events to complain about, yet one error is logged.
  TriggerRig rig(0, false);
  rig.runner("A", 0);
  rig.runner("B", 0);
  rig.steps(40);
  EXPECT_THAT(rig.journal.lines, IsEmpty());
  EXPECT_THAT(errors.errors, ElementsAre("Gate: the relay has no _observedLayers and reports nothing"));
}

// The hit relay keeps its mask private, as scenes configure it; it is loaded like one.
class HitRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    coretest::registerTypes();
    files.write("assets/Hits.json", R"({"type": "IntSO"})");
    // The list holds layer numbers, not mask bits: [3] lets layer 3 through, where a bit value of
    // 3 would mean layers 0 and 1.
    files.write("assets/Players.json", R"({"type": "LayerMaskSO", "_value": [3]})");
    files.write("scenes/build.json", R"({"scenes": ["level"]})");
    files.write("scenes/level.json", R"({"objects": [{"name": "Wall", "position": [0, 0, 2], "components": [
        {"type": "HitRegister", "_observedLayers": {"asset": "Players"},
         "OnTrigger": [{"target": {"asset": "Hits"}, "call": "Add", "arg": 1}]}]}]})");
    engine::PhysicsWorld::of(t.world).setGravity(engine::Vec3(0));
    t.world.scenes().setSource(engine::content::SceneList::load());
    engine::Scene& s = t.world.scenes().loadNow(0, engine::LoadMode::Additive);
    // The wall is 1 deep around z = 2, so its near face is at z = 1.5 and a ball of radius 0.25
    // touches it when its centre is near 1.25.
    s.find("Wall")->addComponent<engine::BoxCollider>().setSize(engine::Vec3(4, 4, 1));
  }
  // A dynamic ball that is pushed toward the wall at every step, so it stays pressed against it.
  engine::RigidBody& ball(int layer) {
    engine::SceneObject& o = t.make("Ball");
    o.setLayer(layer);
    auto& body = o.addComponent<engine::RigidBody>();
    o.addComponent<engine::SphereCollider>().setRadius(0.25f);
    o.addComponent<Push>().body = &body;
    return body;
  }
  struct Push : engine::Component {
    engine::RigidBody* body = nullptr;
    void physicsStep() override { body->setVelocity(engine::Vec3(0, 0, 2)); }
  };
  void steps(int n) {
    for (int i = 0; i < n; ++i) t.physicsStep();
  }
  int hits() { return engine::Assets::global().get<Quellan::IntSO>("Hits").Value(); }

  engine::testing::TempContent files;
  engine::testing::TestWorld t;
};

TEST_F(HitRelay, FiresOnceWhenAContactBeginsAndAgainOnlyForANewOne) {
  engine::RigidBody& b = ball(3);
  steps(80);
  EXPECT_EQ(hits(), 1) << "pressed against the wall the whole time, one contact";
  EXPECT_GT(b.object().transform().position().z, 1.0f);

  // Moving the ball back to z = -1 ends the contact; Push then drives it to the wall a second
  // time.
  b.object().transform().setPosition(engine::Vec3(0, 0, -1));
  steps(80);
  EXPECT_EQ(hits(), 2) << "apart, then a new contact";
}

TEST_F(HitRelay, IgnoresLayersOutsideItsMask) {
  ball(4);
  // The same 80 steps bring a ball of layer 3 to the wall in the test above, so 0 hits here means
  // filtered, not missed.
  steps(80);
  EXPECT_EQ(hits(), 0);
}
