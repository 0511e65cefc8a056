#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "physics_fixture.h"

using namespace engine;
using engine::testing::PhysicsScene;
using engine::testing::StepDriver;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

std::vector<std::string> linesOf(const std::vector<std::string>& all, const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& l : all)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

}  // namespace

// Whatever carries a collider through a trigger (a falling body, a kinematic body moved by its
// transform, a character mover), both sides hear one enter and one leave.
TEST(Triggers, ReportEnterOnceAndLeaveOnceToBothSides) {
  enum class Carrier { DynamicBody, KinematicBody, Mover };
  for (Carrier carrier : {Carrier::DynamicBody, Carrier::KinematicBody, Carrier::Mover}) {
    PhysicsScene s;
    SceneObject& zone = s.staticBox("zone", Vec3(0, 0, 0), Vec3(2, 2, 2), true);
    s.probe(zone, "zone");
    SceneObject* traveller = nullptr;
    const Vec3 start(0, 0, -4);
    const Vec3 step(0, 0, 0.16f);  // 8 m/s: through the zone and out in one second
    if (carrier == Carrier::Mover) {
      CharacterMover& m = s.mover("traveller", start - Vec3(0, 1, 0));
      traveller = &m.object();
      traveller->addComponent<StepDriver>([&m, step] { m.move(step); });
    } else {
      traveller = &s.bodySphere("traveller", start);
      auto& body = *traveller->getComponent<RigidBody>();
      body.setUseGravity(false);
      if (carrier == Carrier::KinematicBody) {
        body.setIsKinematic(true);
        traveller->addComponent<StepDriver>([traveller, step] { traveller->transform().translate(step); });
      } else {
        body.setVelocity(step / 0.02f);
      }
    }
    s.probe(*traveller, "traveller");
    s.steps(70);
    const auto lines = s.journal.take();
    EXPECT_THAT(linesOf(lines, "zone:"), ElementsAre("zone:enter:traveller", "zone:leave:traveller")) << int(carrier);
    EXPECT_THAT(linesOf(lines, "traveller:"), ElementsAre("traveller:enter:zone", "traveller:leave:zone")) << int(carrier);
    EXPECT_GT(traveller->transform().position().z, 2) << "it went all the way through";
  }
}

TEST(Contacts, BeginOnceWhileTouchingAndEndOnceWhenApart) {
  PhysicsScene s;
  SceneObject& floor = s.floor();
  s.probe(floor, "floor");
  SceneObject& crate = s.bodyBox("crate", Vec3(0, 1.5f, 0));
  auto& probe = s.probe(crate, "crate");
  s.steps(200);  // lands, settles, sleeps: still one contact
  EXPECT_THAT(s.journal.take(), UnorderedElementsAre("floor:begin:crate", "crate:begin:floor"));

  ASSERT_EQ(probe.begins.size(), 1u);
  const Contact& c = probe.begins[0];
  EXPECT_EQ(c.thisCollider, crate.getComponent<Collider>());
  EXPECT_EQ(c.otherCollider, floor.getComponent<Collider>());
  ASSERT_FALSE(c.points.empty());
  for (const ContactPoint& p : c.points) {
    EXPECT_NEAR(p.normal.y, 1, 1e-3f) << "the floor pushes the crate up";
    EXPECT_NEAR(p.point.y, 0, 0.05f);
  }
  EXPECT_GT(c.relativeVelocity.y, 2) << "the floor comes at the falling crate from below";

  crate.getComponent<RigidBody>()->setVelocity(Vec3(0, 6, 0));
  s.steps(20);
  EXPECT_THAT(s.journal.take(), UnorderedElementsAre("floor:end:crate", "crate:end:floor"));
  s.steps(100);  // falls back: a new contact
  EXPECT_THAT(s.journal.take(), UnorderedElementsAre("floor:begin:crate", "crate:begin:floor"));
}

// A collider below a body belongs to it: the other side sees the body's object, and both the
// collider's object and the body's object hear the contact.
TEST(Contacts, NameTheBodysObjectAndReachTheColliderAndTheBody) {
  PhysicsScene s;
  SceneObject& floor = s.floor();
  auto& floorProbe = s.probe(floor, "floor");
  SceneObject& body = s.t.make("body");
  body.transform().setPosition(Vec3(0, 2, 0));
  body.addComponent<RigidBody>();
  SceneObject& foot = s.t.make("foot", &body.transform());
  foot.transform().setLocalPosition(Vec3(0, -0.5f, 0));
  foot.addComponent<SphereCollider>().setRadius(0.25f);
  s.probe(body, "body");
  s.probe(foot, "foot");
  s.steps(80);
  const auto lines = s.journal.take();
  EXPECT_THAT(lines, UnorderedElementsAre("floor:begin:body", "foot:begin:floor", "body:begin:floor"));
  // The collider's own object hears it before the body's.
  EXPECT_LT(std::find(lines.begin(), lines.end(), "foot:begin:floor"), std::find(lines.begin(), lines.end(), "body:begin:floor"));
  ASSERT_EQ(floorProbe.begins.size(), 1u);
  EXPECT_EQ(floorProbe.begins[0].otherCollider, foot.getComponent<Collider>());
  EXPECT_NEAR(body.transform().position().y, 0.75f, 0.02f) << "the body rests on its child's sphere";
}

TEST(Contacts, TwoBodiesOfCompoundsNameTheCollidersThatTouch) {
  PhysicsScene s;
  s.floor();
  SceneObject& a = s.t.make("a");
  a.transform().setPosition(Vec3(0, 0.5f, 0));
  a.addComponent<RigidBody>();
  for (float x : {-1.0f, 1.0f}) {
    SceneObject& part = s.t.make(x < 0 ? "a-left" : "a-right", &a.transform());
    part.transform().setLocalPosition(Vec3(x, 0, 0));
    part.addComponent<BoxCollider>();
  }
  SceneObject& b = s.bodyBox("b", Vec3(1, 2, 0), Vec3(0.8f));
  auto& probe = s.probe(b, "b");
  s.steps(60);
  ASSERT_FALSE(probe.begins.empty());
  EXPECT_EQ(probe.begins[0].other, &a);
  EXPECT_EQ(probe.begins[0].otherCollider->object().name(), "a-right");
}

TEST(Callbacks, DestroyedComponentsAreNotCalledAgain) {
  PhysicsScene s;
  // Two bodies fall into one trigger in the same step. The first probe of each object to hear an
  // enter destroys that object at once: its second probe must never be called, and nothing may
  // be told anything by or about an object after it was destroyed.
  SceneObject& zone = s.staticBox("zone", Vec3(0, 0, 0), Vec3(4, 1, 4), true);
  for (const char* n : {"zone1", "zone2"}) s.probe(zone, n).then = [&](auto&) { destroyNow(zone); };
  for (const char* name : {"a", "b"}) {
    SceneObject& o = s.bodySphere(name, Vec3(name[0] == 'a' ? -1.0f : 1.0f, 1.2f, 0), 0.5f);
    for (const std::string& n : {std::string(name) + "1", std::string(name) + "2"}) s.probe(o, n).then = [&o](auto&) { destroyNow(o); };
  }
  s.steps(30);
  const auto lines = s.journal.take();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string who = lines[i].substr(0, lines[i].find(':'));
    if (lines[i] != who + ":destroyed") continue;
    for (size_t k = i + 1; k < lines.size(); ++k)
      EXPECT_NE(lines[k].rfind(who + ":", 0), 0u) << lines[k] << " after " << who << " was destroyed";
  }
  int enters = 0;
  for (auto& l : lines) {
    if (l.find(":enter:") == std::string::npos) continue;
    ++enters;
    EXPECT_EQ(l.find("2:enter:"), std::string::npos) << l << ": a second probe heard after the first destroyed its object";
  }
  EXPECT_GE(enters, 1);
}

TEST(Callbacks, OnlyActiveEnabledComponentsAreCalled) {
  PhysicsScene s;
  s.floor();
  SceneObject& crate = s.bodyBox("crate", Vec3(0, 1, 0));
  s.probe(crate, "on");
  s.probe(crate, "off").setEnabled(false);
  s.steps(60);
  EXPECT_THAT(s.journal.take(), ElementsAre("on:begin:floor"));
}

// A trigger on a falling body (a sensor) follows the body and hears what it passes.
TEST(Triggers, FollowTheirBody) {
  PhysicsScene s;
  s.staticBox("shelf", Vec3(0, 0, 0), Vec3(4, 0.2f, 4));
  SceneObject& body = s.t.make("body");
  body.transform().setPosition(Vec3(3, 3, 0));
  body.addComponent<RigidBody>();
  body.addComponent<BoxCollider>().setSize(Vec3(0.5f));
  SceneObject& sensor = s.t.make("sensor", &body.transform());
  sensor.transform().setLocalPosition(Vec3(-3, 0, 0));  // hangs over the shelf, 3 units to the side
  auto& sphere = sensor.addComponent<SphereCollider>();
  sphere.setRadius(0.5f);
  sphere.setIsTrigger(true);
  s.probe(sensor, "sensor");
  s.steps(100);
  EXPECT_THAT(s.journal.take(), ElementsAre("sensor:enter:shelf", "sensor:leave:shelf"));
  EXPECT_EQ(sphere.attachedBody(), body.getComponent<RigidBody>());
  EXPECT_LT(body.transform().position().y, -3) << "the sensor held nothing up";
}

TEST(Contacts, EndWhenAColliderIsSwitchedOff) {
  PhysicsScene s;
  SceneObject& floor = s.floor();
  SceneObject& crate = s.bodyBox("crate", Vec3(0, 0.5f, 0));
  s.probe(crate, "crate");
  s.steps(10);
  EXPECT_THAT(s.journal.take(), ElementsAre("crate:begin:floor"));
  floor.getComponent<Collider>()->setEnabled(false);
  s.steps(1);
  EXPECT_THAT(s.journal.take(), ElementsAre("crate:end:floor"));
  s.steps(10);
  EXPECT_LT(crate.transform().position().y, 0.4f) << "nothing holds it up now";
}
