#pragma once
// --dump: the scene hierarchy at one frame as one JSON document, for tests and tools.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/world.h"

namespace app {

// Adds what a service knows of an object ("text", "alpha") to its dump entry. Like type
// registration, adding a detail under a name already added does nothing.
using DumpDetail = std::function<void(const engine::SceneObject&, nlohmann::ordered_json&)>;
void addDumpDetail(const std::string& name, DumpDetail detail);

nlohmann::ordered_json dumpWorld(engine::World& world);
// Writes the dump for a reader that waits for the program to end; throws std::runtime_error naming
// the file and the reason when it cannot, leaving no part of it behind in a plain file.
void writeDump(engine::World& world, const std::string& path);

}  // namespace app
