#pragma once
// A missing configured reference is a mistake in the scene. It is reported once, naming the
// object, the component and every empty field; the component then skips what needs them instead
// of crashing the game. The glove runner keeps its own copy: it shares no code with the main loop.
#include <initializer_list>
#include <utility>

namespace engine {
class Component;
}

namespace game::legacy {

// Each entry: a field's name and whether it is set. True when all are.
bool CheckConfigured(const engine::Component& component, const char* typeName,
                     std::initializer_list<std::pair<const char*, bool>> fields);

// Reports, once per component and name, that a manager this one calls is not in the scene.
void ReportMissingManager(const engine::Component& component, const char* typeName, const char* manager);

}  // namespace game::legacy
