#pragma once
// Small helpers shared by the core tests: a registry of the engine's and core's types alone (the
// core stands without combat and the rest, which some tests rely on), and the captures every
// game test uses.
#include "engine/data/content.h"
#include "engine/data/registry.h"
#include "game/core/register.h"
#include "support/captures.h"

namespace coretest {

inline void registerTypes() {
  engine::content::registerEngineTypes(engine::TypeRegistry::global());
  game::registerCoreTypes(engine::TypeRegistry::global());
}

using engine::testing::LogCapture;
using engine::testing::TraceCapture;

}  // namespace coretest
