#pragma once
// A small physics scene builder for the tests: a test world, its physics service, and helpers
// that make static boxes, bodies and movers, plus a component that records what it is told.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/scene/scene_object.h"
#include "support/test_world.h"

namespace engine::testing {

// Records physics calls as "name:kind:other" lines in a shared journal; `then` runs after each.
struct PhysicsProbe : Component {
  PhysicsProbe(Journal& j, std::string n) : journal(j), name(std::move(n)) {}
  Journal& journal;
  std::string name;
  std::function<void(PhysicsProbe&)> then;
  std::vector<Contact> begins;
  std::vector<MoverHit> hits;

  void note(const std::string& kind, const std::string& other) {
    journal.add(name + ":" + kind + ":" + other);
    // A copy: the call may destroy this component, and the function with it.
    if (auto f = then) f(*this);
  }
  void triggerEnter(Collider& c) override { note("enter", c.object().name()); }
  void triggerLeave(Collider& c) override { note("leave", c.object().name()); }
  void contactBegin(const Contact& c) override {
    begins.push_back(c);
    note("begin", c.other->name());
  }
  void contactEnd(const Contact& c) override { note("end", c.other->name()); }
  void moverHit(const MoverHit& h) override {
    hits.push_back(h);
    note("hit", h.collider->object().name());
  }
  void destroyed() override { journal.add(name + ":destroyed"); }
};

// Runs a function at every physics step (a character's movement, a kinematic platform).
struct StepDriver : Component {
  explicit StepDriver(std::function<void()> f) : fn(std::move(f)) {}
  std::function<void()> fn;
  void physicsStep() override { fn(); }
};

struct PhysicsScene {
  Journal journal;  // first: probes still write to it while the world goes down
  TestWorld t;
  PhysicsWorld& physics = PhysicsWorld::of(t.world);

  SceneObject& staticBox(const std::string& name, Vec3 centre, Vec3 size, bool trigger = false) {
    SceneObject& o = t.make(name);
    o.transform().setPosition(centre);
    auto& box = o.addComponent<BoxCollider>();
    box.setSize(size);
    box.setIsTrigger(trigger);
    return o;
  }
  // A floor whose top face is at y = 0.
  SceneObject& floor(float halfWidth = 20) { return staticBox("floor", Vec3(0, -0.5f, 0), Vec3(2 * halfWidth, 1, 2 * halfWidth)); }

  SceneObject& bodyBox(const std::string& name, Vec3 centre, Vec3 size = Vec3(1), float mass = 1) {
    SceneObject& o = t.make(name);
    o.transform().setPosition(centre);
    o.addComponent<RigidBody>().setMass(mass);
    o.addComponent<BoxCollider>().setSize(size);
    return o;
  }
  SceneObject& bodySphere(const std::string& name, Vec3 centre, float radius = 0.5f, float mass = 1) {
    SceneObject& o = t.make(name);
    o.transform().setPosition(centre);
    o.addComponent<RigidBody>().setMass(mass);
    o.addComponent<SphereCollider>().setRadius(radius);
    return o;
  }
  // A mover whose object's origin is at its feet: the capsule's centre sits `height / 2` above it.
  CharacterMover& mover(const std::string& name, Vec3 feet) {
    SceneObject& o = t.make(name);
    o.transform().setPosition(feet);
    auto& m = o.addComponent<CharacterMover>();
    m.setCenter(Vec3(0, 1, 0));
    return m;
  }
  PhysicsProbe& probe(SceneObject& o, const std::string& name) { return o.addComponent<PhysicsProbe>(journal, name); }

  void steps(int n) {
    for (int i = 0; i < n; ++i) t.physicsStep();
  }
  float dt() const { return const_cast<TestWorld&>(t).world.clock().physicsStepLength(); }
};

}  // namespace engine::testing
