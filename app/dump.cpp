/*
 * Turns the loaded scenes into one JSON document by walking each root object down through its
 * children, then writes it to a file. Details added beforehand are called for each object on the
 * way, so one added after a dump shows only in later dumps. Keys keep the order they are set in.
 */
#include "app/dump.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace app {

namespace {
// Built at the first call, so adding a detail during static initialisation does not depend on
// which source file is initialised first.
std::vector<std::pair<std::string, DumpDetail>>& details() {
  static std::vector<std::pair<std::string, DumpDetail>> d;
  return d;
}

nlohmann::ordered_json dumpObject(const engine::SceneObject& o) {
  nlohmann::ordered_json j;
  j["name"] = o.name();
  j["tag"] = o.tag();
  j["layer"] = o.layer();
  j["active"] = o.activeInHierarchy();
  const engine::Vec3 p = o.transform().position();
  j["position"] = {p.x, p.y, p.z};
  // Details write into the entry in the order they were added, before "children" is set; a detail
  // that sets an existing key replaces its value.
  for (auto& [name, d] : details()) d(o, j);
  auto children = nlohmann::ordered_json::array();
  for (const engine::Transform* c : o.transform().children()) children.push_back(dumpObject(c->object()));
  j["children"] = std::move(children);
  return j;
}
}  // namespace

void addDumpDetail(const std::string& name, DumpDetail detail) {
  for (const auto& [added, d] : details())
    if (added == name) return;
  details().emplace_back(name, std::move(detail));
}

nlohmann::ordered_json dumpWorld(engine::World& world) {
  nlohmann::ordered_json doc;
  doc["frame"] = world.frame();
  auto scenes = nlohmann::ordered_json::array();
  for (auto& scene : world.scenes().loaded()) {
    nlohmann::ordered_json s;
    s["index"] = scene->buildIndex();
    auto objects = nlohmann::ordered_json::array();
    for (const engine::SceneObject* root : scene->roots()) objects.push_back(dumpObject(*root));
    s["objects"] = std::move(objects);
    scenes.push_back(std::move(s));
  }
  doc["scenes"] = std::move(scenes);
  return doc;
}

void writeDump(engine::World& world, const std::string& path) {
  // The whole text is made before the file is opened, so an exception while building it leaves an
  // earlier dump untouched.
  const std::string text = dumpWorld(world).dump() + "\n";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write the dump to " + path + ": " + std::strerror(errno));
  out << text;
  // Most of a dump waits in the stream's buffer: a full disk shows only when it goes out.
  out.close();
  if (out.fail()) {
    // Kept before the filesystem calls below, which can change errno.
    const std::string why = std::strerror(errno);
    // Half a dump reads as a whole one that lost objects; only a plain file is ever taken away.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    throw std::runtime_error("cannot write the dump to " + path + ": " + why);
  }
}

}  // namespace app
