#pragma once
// Registers the curve animation player with its configured fields and its operations callable by
// name (Play, PlayReverse). Calling it again does nothing.
namespace engine {
class TypeRegistry;
}

namespace game {

void registerCurvePlayerTypes(engine::TypeRegistry& registry);

}  // namespace game
