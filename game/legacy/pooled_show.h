#pragma once
// How a pooled effect or notice ends its show: for `duration` seconds of game time after each
// activation it rises by `rise` a second (canvas units for a screen-space notice, world units
// for an effect) and, with `fade`, fades out through the UiGroup on its object; then it deactivates
// itself, which hands it back to the pool.
#include "engine/scene/component.h"

namespace engine {
class TypeRegistry;
}

namespace game::legacy {

class PooledShow : public engine::Component {
 public:
  float duration = 1;
  float rise = 0;
  bool fade = false;

  void activated() override;
  void everyFrame() override;

  float Elapsed() const { return elapsed; }

 private:
  void SetAlpha(float alpha);
  float elapsed = 0;
};

void registerPooledShow(engine::TypeRegistry& registry);

}  // namespace game::legacy
