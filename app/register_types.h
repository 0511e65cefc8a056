#pragma once
#include "engine/data/registry.h"

namespace app {
// Every engine and game type the content can name. Called once at start, before anything loads.
void registerAllTypes(engine::TypeRegistry& registry);
}  // namespace app
