#pragma once
// A skeleton as data: bones with names, parents, bind pose and inverse bind matrices. Posing does
// not go through it: bones are scene objects, and the skeleton only tells a skinned mesh which
// transforms to follow and how its vertices sat relative to them when the model was authored.
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/math.h"

namespace engine {

class Transform;

// A bone's position, rotation and scale relative to its parent: what clips animate.
struct BonePose {
  Vec3 position{0.0f};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1.0f};

  Mat4 matrix() const;
};

struct Bone {
  std::string name;
  int parent = -1;         // index in the skeleton, -1 for a root
  BonePose bindPose;       // local to the parent, as authored
  Mat4 inverseBind{1.0f};  // from mesh space into this bone's space at bind time
};

class Skeleton {
 public:
  std::vector<Bone> bones;

  int boneCount() const { return static_cast<int>(bones.size()); }
  // The first bone of that name, or -1.
  int find(std::string_view name) const;
};

// Bones are scene objects found by name: `root` itself, then its descendants depth first.
Transform* findBone(Transform& root, std::string_view name);

}  // namespace engine
