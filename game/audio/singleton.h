#pragma once
// A component of which one instance serves the whole game (the sound manager). The first one
// created registers itself; any created while it lives takes itself out of play, so a scene that
// is loaded twice, or a template that carries its own copy, never splits the game's state in two.
// When the registered instance dies with its scene, the next one created takes over.
#include "engine/scene/component.h"
#include "engine/scene/handle.h"

namespace game {

template <class T>
class Singleton : public engine::Component {
 public:
  // The registered instance, or null; one that has been destroyed reads as null through the Ref.
  static T* Instance() { return registered().get(); }

  // Derived components that need their own creation step call this first and check Instance().
  void created() override {
    if (registered()) {
      // The engine cannot remove a single component, so the newcomer switches itself off for
      // good: no hooks, and never the instance anyone reaches.
      setEnabled(false);
      return;
    }
    registered() = engine::Ref<T>(static_cast<T*>(this));
  }

 private:
  static engine::Ref<T>& registered() {
    static engine::Ref<T> instance;
    return instance;
  }
};

}  // namespace game
