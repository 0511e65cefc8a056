/*
 * Hands the one registry to three registration functions in turn, the settings panel's among them.
 */
#include "game/ui/register.h"

#include "engine/data/registry.h"
#include "game/ui/notices.h"
#include "game/ui/settings_panel.h"
#include "game/ui/value_displays.h"

namespace game {

void registerUiGameTypes(engine::TypeRegistry& registry) {
  registerValueDisplayTypes(registry);
  registerNoticeTypes(registry);
  registerSettingsPanelTypes(registry);
}

}  // namespace game
