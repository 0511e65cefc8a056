#pragma once
// The headless engine with a hand-driven clock: a test steps one frame (or one physics step) at a
// time and can set real and game time apart with the time scale.
#include <string>
#include <vector>

#include "engine/scene/world.h"

namespace engine::testing {

class TestWorld {
 public:
  TestWorld() { scene_ = &world.scenes().createScene("test"); }

  World world;

  Scene& scene() { return *scene_; }
  SceneObject& make(std::string name, Transform* parent = nullptr) { return scene_->createObject(std::move(name), parent); }

  // One frame of `dt` real seconds (defaults to one 60 Hz frame).
  void frame(double dt = 1.0 / 60.0) { world.step(dt); }
  void frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) world.step(dt);
  }
  // A frame exactly one physics step long, so exactly one step runs.
  void physicsStep() { world.step(world.clock().physicsStepLength() / std::max(world.clock().timeScale(), 1e-6f)); }

 private:
  Scene* scene_;
};

// Records lifecycle calls as "name:hook" strings, for order tests.
struct Journal {
  std::vector<std::string> lines;
  void add(const std::string& s) { lines.push_back(s); }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }
};

}  // namespace engine::testing
