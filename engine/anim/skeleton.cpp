/*
 * Computes a bone's local matrix and finds bones by name, in skeleton data or among scene
 * transforms.
 */
#include "engine/anim/skeleton.h"

#include "engine/scene/scene_object.h"

namespace engine {

// Scale applies first, then rotation, then translation: scale 2 and position x = 1 take x = 1 to
// 3.
Mat4 BonePose::matrix() const { return glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation) * glm::scale(Mat4(1.0f), scale); }

int Skeleton::find(std::string_view name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

Transform* findBone(Transform& root, std::string_view name) {
  if (root.object().name() == name) return &root;
  for (Transform* child : root.children())
    if (Transform* found = findBone(*child, name)) return found;
  return nullptr;
}

}  // namespace engine
