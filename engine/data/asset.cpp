/*
 * Finds, builds and caches data assets by name. The first name that is not in the store makes
 * get() walk content/assets and map each file's stem to its path. A miss then reads one JSON file,
 * creates the object through the type registry, fills its fields, and runs the fix-ups and
 * loaded(). byName_ owns the objects, so a reference handed out lasts only as long as its entry.
 */
#include "engine/data/asset.h"

#include <filesystem>

#include "engine/data/content.h"
#include "engine/data/registry.h"

namespace engine {

Assets& Assets::global() {
  static Assets a;
  return a;
}

void Assets::reset() {
  byName_.clear();
  files_.clear();
  // Makes the next miss walk the folder again, which is needed because files_ is now empty.
  indexed_ = false;
}

// Answers from the file index, not from the store, so an asset added in code gives an empty string
// unless a file of that name was indexed.
std::string Assets::fileOf(const std::string& name) const {
  const auto it = files_.find(name);
  return it == files_.end() ? std::string() : "content/" + it->second;
}

void Assets::wrongType(const Asset& a, const char* wanted) {
  throw ContentError("content/assets/" + a.assetName() + ".json", "/type",
                     "the asset \"" + a.assetName() + "\" is a " + detail::assetTypeName(a) + ", not a " + wanted);
}

Asset& Assets::get(const std::string& name) {
  if (auto it = byName_.find(name); it != byName_.end()) return *it->second;

  // Assets may sit in subfolders; their names are unique across all of them.
  if (!indexed_) {
    indexed_ = true;
    const auto dir = content::root() / "assets";
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) {
      for (auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        const std::string stem = entry.path().stem().string();
        // The walk starts below the root, so the relative path is plain text work: relative()
        // would resolve every component on disk, once per asset file, at start-up.
        const std::string rel = entry.path().lexically_relative(content::root()).generic_string();
        // On a clash emplace keeps the first entry, so it->second names the file found earlier.
        if (auto [it, fresh] = files_.emplace(stem, rel); !fresh)
          throw ContentError("content/" + rel, "", "an asset named \"" + stem + "\" exists already in content/" + it->second);
      }
    }
  }
  auto file = files_.find(name);
  if (file == files_.end()) throw ContentError("content/assets", "", "no asset named \"" + name + "\"");

  const std::string shown = "content/" + file->second;
  const Json doc = content::readJson(file->second);
  LoadContext ctx(shown);
  if (!doc.is_object()) ctx.fail("an asset file holds one object");
  if (!doc.contains("type") || !doc["type"].is_string()) ctx.fail("the asset has no \"type\"");
  const std::string typeName = doc["type"].get<std::string>();
  const TypeInfo* info = TypeRegistry::global().find(typeName);
  // The name of a registered type of another kind, such as a component, is refused here too.
  if (!info || info->kind != TypeKind::Asset || !info->makeAsset) {
    LoadContext::Step step(ctx, "type");
    ctx.fail("unknown asset type \"" + typeName + "\"");
  }

  // In the store before its fields are read, so assets may refer to each other in a ring.
  std::unique_ptr<Asset> made = info->makeAsset();
  Asset& asset = *made;
  asset.setAssetName(name);
  byName_[name] = std::move(made);
  try {
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      if (it.key() == "type") continue;
      LoadContext::Step step(ctx, it.key());
      const FieldInfo* f = nullptr;
      const TypeInfo* owner = nullptr;
      // Searches the type itself before its bases, so the nearest field of that name wins. The
      // owner is kept because load() needs the pointer its self() makes.
      for (const TypeInfo* t = info; t && !f; t = t->base)
        for (const FieldInfo& candidate : t->fields)
          if (candidate.name == it.key()) {
            f = &candidate;
            owner = t;
            break;
          }
      if (!f) ctx.fail("unknown field \"" + it.key() + "\" of " + info->name);
      f->load(owner->self(CallTarget{nullptr, nullptr, &asset}), it.value(), ctx);
    }
    ctx.runFixups();
    asset.loaded();
  } catch (...) {
    // Runs when a field, a fix-up or loaded() throws, so a later get() starts the load over
    // instead of returning a half-read object.
    byName_.erase(name);
    throw;
  }
  return asset;
}

}  // namespace engine
