/*
 * Walks the transform hierarchy for two helpers: downwards by recursion to put a subtree on one
 * layer, and upwards along the parents to build a text key for an object.
 */
#include "game/core/extensions.h"

namespace Quellan {

namespace {
void setLayerTree(engine::SceneObject& object, int layer) {
  object.setLayer(layer);
  for (engine::Transform* child : object.transform().children()) setLayerTree(child->object(), layer);
}
}  // namespace

void Extensions::SetLayer(engine::SceneObject& object, int layer, bool changeChildren) {
  if (layer < 0 || layer > 31) throw std::out_of_range("SetLayer: layer " + std::to_string(layer) + " is not in 0..31");
  if (changeChildren) setLayerTree(object, layer);
  else object.setLayer(layer);
}

std::string Extensions::GetNamePath(const engine::SceneObject& object, const std::string& divider) {
  std::string path = object.name();
  // The divider goes only before an ancestor's name, so a root object Coin at sibling index 0
  // gives "Coin__sibling_index-0".
  for (const engine::Transform* t = object.transform().parent(); t; t = t->parent()) path += divider + t->object().name();
  return path + "__sibling_index-" + std::to_string(object.transform().siblingIndex());
}

}  // namespace Quellan
