/*
 * Reads JSON from the content folder and builds scene objects from it. SceneList::build starts
 * from a scene file and calls buildObjects, which calls buildObject for each node; that calls
 * buildObjects again for children and itself for a template's document. A LoadContext travels
 * along to locate errors and to hold the fix-ups, which run once the tree they belong to exists.
 * The content root and the stack of templates being placed are shared by the whole process.
 */
#include "engine/data/content.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "engine/scene/world.h"

namespace engine::content {

namespace {
std::filesystem::path& rootPath() {
  static std::filesystem::path p = "content";
  return p;
}

// Fields of a component type and its bases, with the type that owns each, so a field of a base is
// written through a pointer to that base.
const FieldInfo* findField(const TypeInfo* info, const std::string& name, const TypeInfo** owner) {
  // Goes from the type towards its bases, so a field of the derived type hides one of the same
  // name in a base. The owner is written only on success.
  for (const TypeInfo* t = info; t; t = t->base)
    for (const FieldInfo& f : t->fields)
      if (f.name == name) {
        *owner = t;
        return &f;
      }
  return nullptr;
}

// The templates being placed right now, innermost last, each with the scene it is built into. A
// template placed inside itself, however indirectly, would build until the stack runs out. A
// template's first-use check builds in a scene of its own, so it is not held against the build
// that named it.
struct Placing {
  const Scene* scene;
  const Template* tmpl;
};
std::vector<Placing>& placing() {
  static std::vector<Placing> stack;
  return stack;
}

void readComponent(const Json& node, SceneObject& object, LoadContext& ctx) {
  if (!node.is_object()) ctx.fail("expected a component {\"type\": ...}, got " + jsonKindName(node));
  if (!node.contains("type") || !node["type"].is_string()) ctx.fail("the component has no \"type\"");
  const std::string typeName = node["type"].get<std::string>();
  const TypeInfo* info = TypeRegistry::global().find(typeName);
  if (!info || info->kind != TypeKind::Component || !info->makeComponent) {
    LoadContext::Step step(ctx, "type");
    ctx.fail("unknown component type \"" + typeName + "\"");
  }
  // Attached before its fields are read, because each load() below writes into the component that
  // already belongs to the object.
  Component& c = object.attach(info->makeComponent(), info->hooks, info);
  for (auto it = node.begin(); it != node.end(); ++it) {
    if (it.key() == "type") continue;
    LoadContext::Step step(ctx, it.key());
    // Handled before the field lookup, as it is a property of every component; a registered field
    // called "enabled" would never be reached.
    if (it.key() == "enabled") {
      bool enabled = true;
      FieldCodec<bool>::read(it.value(), enabled, ctx);
      c.setEnabled(enabled);
      continue;
    }
    const TypeInfo* owner = nullptr;
    const FieldInfo* f = findField(info, it.key(), &owner);
    if (!f) ctx.fail("unknown field \"" + it.key() + "\" of " + typeName);
    f->load(owner->self(CallTarget{&object, &c, nullptr}), it.value(), ctx);
  }
}

// The keys an object node may carry besides its components and children.
void readObjectProperties(const Json& node, SceneObject& o, LoadContext& ctx) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string& k = it.key();
    // These three keys are read by buildObject itself; any other key not known below is an error,
    // so a misspelt one does not pass unnoticed.
    if (k == "components" || k == "children" || k == "template") continue;
    LoadContext::Step step(ctx, k);
    if (k == "name") {
      std::string name;
      FieldCodec<std::string>::read(it.value(), name, ctx);
      o.setName(std::move(name));
    } else if (k == "tag") {
      std::string tag;
      FieldCodec<std::string>::read(it.value(), tag, ctx);
      o.setTag(std::move(tag));
    } else if (k == "layer") {
      int layer = 0;
      FieldCodec<int>::read(it.value(), layer, ctx);
      // Both ends are allowed: 0 and 31 pass, -1 and 32 fail.
      if (layer < 0 || layer > 31) ctx.fail("a layer is a number from 0 to 31");
      o.setLayer(layer);
    } else if (k == "active") {
      bool active = true;
      FieldCodec<bool>::read(it.value(), active, ctx);
      o.setActive(active);
    } else if (k == "static") {
      bool s = false;
      FieldCodec<bool>::read(it.value(), s, ctx);
      o.setStatic(s);
    } else if (k == "position") {
      Vec3 p;
      FieldCodec<Vec3>::read(it.value(), p, ctx);
      // Position, rotation and scale are local, so they count from the parent given to
      // buildObject.
      o.transform().setLocalPosition(p);
    } else if (k == "rotation") {
      Quat q;
      FieldCodec<Quat>::read(it.value(), q, ctx);
      o.transform().setLocalRotation(q);
    } else if (k == "scale") {
      Vec3 s;
      FieldCodec<Vec3>::read(it.value(), s, ctx);
      o.transform().setLocalScale(s);
    } else {
      ctx.fail("unknown key \"" + k + "\" of an object");
    }
  }
}
}  // namespace

void setRoot(std::filesystem::path dir) { rootPath() = std::move(dir); }
const std::filesystem::path& root() { return rootPath(); }

Json readJson(const std::string& relative) {
  const std::string shown = "content/" + relative;
  std::ifstream in(root() / relative, std::ios::binary);
  if (!in) throw ContentError(shown, "", "no such file");
  std::stringstream buf;
  buf << in.rdbuf();
  const std::string text = buf.str();
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    // Line and column help more than a byte offset.
    size_t line = 1, col = 1;
    for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string what = e.what();
    // Cuts the library's prefix, which carries an error id and a position of its own; a message
    // without that phrase is kept whole.
    if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
    throw ContentError(shown, "", "JSON syntax error at line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + what);
  } catch (const Json::out_of_range& e) {
    // A number beyond a double (1e400) is good syntax that the parser refuses with another kind
    // of error, which names the number but not where it is.
    const std::string what = e.what();
    // Keeps what follows the bracketed error id that the library puts in front.
    throw ContentError(shown, "", "JSON number out of range: " + what.substr(what.find("] ") + 2));
  }
}

// Makes the object either from a template's document or empty through beginBuild, then applies the
// node's own keys, components and children to it in both cases. For a template those come after
// its tree is complete, so they override the root's properties and add to its content.
SceneObject& buildObject(const Json& node, Scene& scene, Transform* parent, LoadContext& ctx) {
  if (!node.is_object()) ctx.fail("expected an object node, got " + jsonKindName(node));
  SceneObject* o = nullptr;
  if (node.contains("template")) {
    LoadContext::Step step(ctx, "template");
    if (!node["template"].is_string()) ctx.fail("expected a template name");
    const Template& t = Template::get(node["template"].get<std::string>());
    bool inside = false;
    std::string ring;
    // Once the template is found on the stack, it and everything placed inside it go into the
    // ring. With a, b and c being placed, placing b again reports "b > c > b" and leaves out a.
    for (const Placing& p : placing()) {
      if (p.scene != &scene) continue;
      inside = inside || p.tmpl == &t;
      if (inside) ring += p.tmpl->name() + " > ";
    }
    if (inside) ctx.fail("the template \"" + t.name() + "\" is placed inside itself: " + ring + t.name());
    placing().push_back({&scene, &t});
    // Its destructor takes the entry off on return and on a throw alike; a leftover entry would
    // make later placements look nested. It ends with this block, so the extra children of the
    // placing node are built with the template no longer on the stack.
    struct Placed {
      ~Placed() { placing().pop_back(); }
    } placed;
    // The template's own references stay inside its tree: it is built with its own context.
    LoadContext inner("content/templates/" + t.name() + ".json");
    SceneObject* innerRoot = nullptr;
    // Captures innerRoot by reference because the root exists only after buildObject returns;
    // until then every lookup gives null. The first part of a path must be the root's name: with a
    // root called Enemy, "Enemy" is the root, "Enemy/Gun" searches for "Gun" below it, and
    // "Player/Gun" gives null.
    inner.findObject = [&innerRoot](std::string_view path) -> SceneObject* {
      const size_t slash = path.find('/');
      if (!innerRoot || path.substr(0, slash) != innerRoot->name()) return nullptr;
      if (slash == std::string_view::npos) return innerRoot;
      // Copied because find() takes a C string and a string_view need not end in a null character.
      const std::string rest(path.substr(slash + 1));
      Transform* found = innerRoot->transform().find(rest.c_str());
      return found ? &found->object() : nullptr;
    };
    SceneObject& built = buildObject(t.document(), scene, parent, inner);
    innerRoot = &built;
    // Runs before the placing node's keys are applied, so the template's paths match the root's
    // name from its own document even when the node renames it.
    inner.runFixups();
    o = &built;
  } else {
    // Only a first name for beginBuild; readObjectProperties reads the key again, with its checks.
    std::string name = "Object";
    if (node.contains("name") && node["name"].is_string()) name = node["name"].get<std::string>();
    o = &(scene.beginBuild(name, parent));
  }
  readObjectProperties(node, *o, ctx);
  if (node.contains("components")) {
    LoadContext::Step step(ctx, "components");
    const Json& list = node["components"];
    if (!list.is_array()) ctx.fail("expected a list of components");
    for (size_t i = 0; i < list.size(); ++i) {
      LoadContext::Step item(ctx, i);
      readComponent(list[i], *o, ctx);
    }
  }
  if (node.contains("children")) {
    LoadContext::Step step(ctx, "children");
    buildObjects(node["children"], scene, &o->transform(), ctx);
  }
  return *o;
}

std::vector<SceneObject*> buildObjects(const Json& list, Scene& scene, Transform* parent, LoadContext& ctx) {
  if (!list.is_array()) ctx.fail("expected a list of object nodes, got " + jsonKindName(list));
  std::vector<SceneObject*> made;
  made.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    LoadContext::Step step(ctx, i);
    // Results keep the order of the list, and children are complete before the next node starts.
    made.push_back(&buildObject(list[i], scene, parent, ctx));
  }
  return made;
}

// --- the scene list -----------------------------------------------------------------------------

std::shared_ptr<SceneList> SceneList::load() {
  const Json doc = readJson("scenes/build.json");
  LoadContext ctx("content/scenes/build.json");
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) ctx.fail("expected {\"scenes\": [names]}");
  auto list = std::make_shared<SceneList>();
  LoadContext::Step step(ctx, "scenes");
  for (size_t i = 0; i < doc["scenes"].size(); ++i) {
    LoadContext::Step item(ctx, i);
    std::string name;
    FieldCodec<std::string>::read(doc["scenes"][i], name, ctx);
    // The position in the file becomes the build index.
    list->names_.push_back(name);
  }
  return list;
}

// An index out of range gives an empty name instead of reading past the list.
std::string SceneList::sceneName(int buildIndex) const {
  return buildIndex >= 0 && buildIndex < sceneCount() ? names_[static_cast<size_t>(buildIndex)] : std::string();
}

// The first match wins when a name is listed twice. A new name behind two listed ones gets index
// 2; whether its file exists shows only when prepare() or build() reads it.
int SceneList::indexOf(const std::string& name) {
  for (size_t i = 0; i < names_.size(); ++i)
    if (names_[i] == name) return static_cast<int>(i);
  names_.push_back(name);
  return sceneCount() - 1;
}

void SceneList::prepare(int buildIndex) {
  // A missing or broken file fails here, before anything of the old scene is touched.
  preparedIndex_ = -1;
  prepared_ = readJson("scenes/" + sceneName(buildIndex) + ".json");
  // Set only after the read succeeded. If it throws, the index stays -1, so build() does not take
  // an older document for this scene.
  preparedIndex_ = buildIndex;
}

void SceneList::build(int buildIndex, Scene& scene) {
  const std::string rel = "scenes/" + sceneName(buildIndex) + ".json";
  Json doc;
  // A prepared document serves one build: it is moved out and the index cleared, so building the
  // same scene again without prepare() reads the file.
  if (preparedIndex_ == buildIndex) {
    doc = std::move(prepared_);
    preparedIndex_ = -1;
  } else {
    doc = readJson(rel);
  }
  LoadContext ctx("content/" + rel);
  if (!doc.is_object()) ctx.fail("a scene file holds one object {\"objects\": [...]}");
  // Checked before anything is built, so an unknown key fails with no object added to the scene.
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "objects" && it.key() != "name") {
      LoadContext::Step step(ctx, it.key());
      ctx.fail("unknown key \"" + it.key() + "\" of a scene");
    }
  // Scene references search the whole scene, while those inside a template use the lookup that
  // buildObject sets up.
  ctx.findObject = [&scene](std::string_view path) { return scene.find(path); };
  if (doc.contains("objects")) {
    LoadContext::Step step(ctx, "objects");
    buildObjects(doc["objects"], scene, nullptr, ctx);
  }
  // Waits until all objects exist, so a reference may name one that comes later in the file.
  // Finishing the build of the roots is left to the caller.
  ctx.runFixups();
}

void registerEngineTypes(TypeRegistry& registry) {
  // The lambda picks the object out of a call target, which is what the operations below act on.
  registry.custom<SceneObject>("SceneObject", TypeKind::Object, [](const CallTarget& t) -> void* { return t.object; })
      .opFn("SetActive", [](SceneObject& o, bool active) { o.setActive(active); })
      .opFn("Destroy", [](SceneObject& o) { destroy(o); });
}

}  // namespace engine::content
