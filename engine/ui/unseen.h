#pragma once
// Marks an object whose subtree is drawn without showing: meshes, particles and UI under it go
// through the whole frame (uploads, programs, glyphs baked into the atlas) but write no pixel, not
// even depth. What a game shows once up front so that its first real use does not stall is warmed
// this way without a player ever seeing it.
#include "engine/scene/component.h"

namespace engine {

class SceneObject;

namespace ui {

class Unseen : public Component {
 public:
  void activated() override;
  void deactivated() override;

  // True when `object` or one of its parents carries an active Unseen. Cheap while none is active
  // anywhere, which is nearly always.
  static bool covers(const SceneObject& object);

 private:
  static int active_;
};

}  // namespace ui
}  // namespace engine
