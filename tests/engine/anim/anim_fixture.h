#pragma once
// A character for animation tests: a root with an Animator and one bone, "Arm", and clips made
// in code that turn the arm about z.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/data/registry.h"
#include "support/test_world.h"

namespace engine::testing {

// Records the clip events that reach it.
struct EventProbe : Component {
  std::vector<std::string> marks;
  void Mark(const std::string& what) { marks.push_back(what); }
};

inline void registerEventProbe() {
  static const bool once = [] {
    TypeRegistry::global().component<EventProbe>("AnimEventProbe").op("Mark", &EventProbe::Mark);
    return true;
  }();
  (void)once;
}

// The arm turns from `fromDeg` to `toDeg` about z over the clip.
inline std::shared_ptr<AnimationClip> armClip(std::string name, float length, bool loop, float fromDeg, float toDeg) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = std::move(name);
  clip->length = length;
  clip->loop = loop;
  BoneTrack track;
  track.bone = "Arm";
  track.rotations.times = {0.0f, length};
  track.rotations.values = {eulerDegrees(0, 0, fromDeg), eulerDegrees(0, 0, toDeg)};
  clip->tracks.push_back(std::move(track));
  return clip;
}

inline float armAngleZ(const Transform& arm) {
  const Quat q = arm.localRotation();
  return glm::degrees(2.0f * std::atan2(q.z, q.w));
}

struct Character {
  explicit Character(TestWorld& t) {
    registerEventProbe();
    root = &t.make("Hero");
    arm = &t.make("Arm", &root->transform()).transform();
    probe = &root->addComponent<EventProbe>();
  }
  // Adds the Animator once the controller is complete.
  Animator& animate(AnimatorController& c) {
    animator = &root->addComponent<Animator>();
    animator->controller = &c;
    return *animator;
  }
  SceneObject* root = nullptr;
  Transform* arm = nullptr;
  EventProbe* probe = nullptr;
  Animator* animator = nullptr;
};

}  // namespace engine::testing
