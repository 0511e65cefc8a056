#pragma once
// Small list and hierarchy helpers shared by level generation, notices and effects.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/random.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace Quellan {

struct Extensions {
  // An element at a uniform random index. Throws std::out_of_range on an empty list: a random
  // pick from nothing is a content mistake that must not pass quietly.
  template <class T>
  static T& GetRandomItem(std::vector<T>& list) {
    if (list.empty()) throw std::out_of_range("GetRandomItem: the list is empty");
    return list[static_cast<size_t>(engine::random::range(0, static_cast<int>(list.size())))];
  }
  template <class T>
  static const T& GetRandomItem(const std::vector<T>& list) {
    return GetRandomItem(const_cast<std::vector<T>&>(list));
  }

  // Exchanges two elements; false, and nothing changes, unless both are distinct valid indexes.
  template <class T>
  static bool Swap(std::vector<T>& list, int first, int second) {
    const int count = static_cast<int>(list.size());
    if (first < 0 || second < 0 || first == second || first >= count || second >= count) return false;
    using std::swap;
    swap(list[static_cast<size_t>(first)], list[static_cast<size_t>(second)]);
    return true;
  }

  // The first component of kind T on the transform's object or on one of its ancestors; nullptr
  // when none carries one or there is no transform.
  template <class T>
  static T* GetFirstParentsComponent(const engine::Transform* transform) {
    for (const engine::Transform* t = transform; t; t = t->parent())
      if (T* c = t->object().template getComponent<T>()) return c;
    return nullptr;
  }

  // Sets the layer, and with changeChildren that of every descendant too, depth first. A layer
  // outside 0..31 throws std::out_of_range before anything has changed.
  static void SetLayer(engine::SceneObject& object, int layer, bool changeChildren);

  // "Coin_Panel_Canvas__sibling_index-2" for Coin under Panel under Canvas, third of its siblings:
  // unique enough among the notices of a scene to name a timer after.
  static std::string GetNamePath(const engine::SceneObject& object, const std::string& divider);
};

}  // namespace Quellan
