#include "game/legacy/config_check.h"

#include <set>
#include <string>
#include <tuple>

#include "engine/platform/log.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace game::legacy {

void ReportMissingManager(const engine::Component& component, const char* typeName, const char* manager) {
  // Keyed by handle, so a component made later in the same slot still reports: its generation
  // differs.
  static std::set<std::tuple<uint32_t, uint32_t, std::string>> reported;
  const engine::HandleId id = component.handle();
  if (!reported.emplace(id.index, id.generation, manager).second) return;
  engine::log::error("\"" + component.object().path() + "\": " + typeName + " needs a " + manager + " in the scene, and there is none");
}

}  // namespace game::legacy
