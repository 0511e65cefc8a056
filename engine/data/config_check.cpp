/*
 * Collects the names of a component's unset fields into one logged error and returns whether there
 * were none.
 */
#include "engine/data/config_check.h"

#include <string>

#include "engine/platform/log.h"
#include "engine/scene/scene_object.h"

namespace engine {

bool checkConfigured(const Component& component, const char* typeName,
                     std::initializer_list<std::pair<const char*, bool>> fields) {
  // The explicit span type selects the other overload instead of calling this one again.
  return checkConfigured(component, typeName, std::span<const std::pair<const char*, bool>>(fields.begin(), fields.size()));
}

bool checkConfigured(const Component& component, const char* typeName, std::span<const std::pair<const char*, bool>> fields) {
  std::string missing;
  for (const auto& [name, set] : fields) {
    if (set) continue;
    // Unset _a and _b are reported as "_a, _b".
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  if (missing.empty()) return true;
  log::error("\"" + component.object().path() + "\": " + typeName + " is missing " + missing);
  return false;
}

}  // namespace engine
