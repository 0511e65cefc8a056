#pragma once
// Missing configuration of the glove runner: empty fields are checked with the engine's
// checkConfigured; a manager the runner calls that is not in the scene is reported here, once.
#include "engine/data/config_check.h"

namespace engine {
class Component;
}

namespace game::legacy {

// Reports, once per component and name, that a manager this one calls is not in the scene.
void ReportMissingManager(const engine::Component& component, const char* typeName, const char* manager);

}  // namespace game::legacy
