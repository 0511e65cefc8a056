#pragma once
// Missing configuration of the glove runner: empty required fields are reported by the engine
// (see engine/data/registry.h); a manager the runner calls that is not in the scene is reported
// here, once.

namespace engine {
class Component;
}

namespace game::legacy {

// Reports, once per component and name, that a manager this one calls is not in the scene.
void ReportMissingManager(const engine::Component& component, const char* typeName, const char* manager);

}  // namespace game::legacy
