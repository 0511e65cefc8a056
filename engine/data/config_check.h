#pragma once
// A missing configured reference is a mistake in the content, not something to play around. It is
// reported once, when the component is created, naming the object, the component and every field
// that is empty; the component then skips whatever needs them instead of crashing the game.
#include <initializer_list>
#include <span>
#include <utility>

namespace engine {

class Component;

// Each entry: a field's name and whether it is set. True when all are.
bool checkConfigured(const Component& component, const char* typeName,
                     std::initializer_list<std::pair<const char*, bool>> fields);
// The same for a list the component keeps, when something else asks about the fields too.
bool checkConfigured(const Component& component, const char* typeName, std::span<const std::pair<const char*, bool>> fields);

}  // namespace engine
