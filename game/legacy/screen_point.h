#pragma once
// Where a screen-space notice or coin sits. The UI lays its objects out by their UiRect, not by
// their transforms, so "the position" of an object under a screen-space canvas is the pixel point
// (origin bottom-left) where its rect's pivot lands; for anything else it is the world position.
// Placing works the same way round, and works on inactive objects (pooled copies are placed before
// they are shown).
#include "engine/platform/math.h"

namespace engine {
class Transform;
}

namespace game::legacy {

engine::Vec3 ScreenPoint(const engine::Transform& t);
void SetScreenPoint(engine::Transform& t, const engine::Vec3& point);

}  // namespace game::legacy
