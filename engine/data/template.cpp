#include "engine/data/template.h"

#include <map>
#include <memory>

#include "engine/data/content.h"
#include "engine/scene/world.h"

namespace engine {

namespace {
std::map<std::string, std::unique_ptr<Template>, std::less<>>& cache() {
  static std::map<std::string, std::unique_ptr<Template>, std::less<>> c;
  return c;
}

// Paths in a template start at its root: "enemy/Body/Label".
std::function<SceneObject*(std::string_view)> finderFor(SceneObject*& root) {
  return [&root](std::string_view path) -> SceneObject* {
    if (!root) return nullptr;
    const size_t slash = path.find('/');
    if (path.substr(0, slash) != root->name()) return nullptr;
    if (slash == std::string_view::npos) return root;
    const std::string rest(path.substr(slash + 1));
    Transform* t = root->transform().find(rest.c_str());
    return t ? &t->object() : nullptr;
  };
}

std::string fileOf(const std::string& name) { return "content/templates/" + name + ".json"; }

// Builds the tree under `parent`, still marked as being built; throws with nothing left behind.
SceneObject& buildTree(const Template& t, Scene& scene, Transform* parent) {
  LoadContext ctx(fileOf(t.name()));
  SceneObject* root = nullptr;
  ctx.findObject = finderFor(root);
  try {
    root = &content::buildObject(t.document(), scene, parent, ctx);
    ctx.runFixups();
  } catch (...) {
    if (root) scene.abandonBuild(*root);
    throw;
  }
  return *root;
}
}  // namespace

const Template& Template::get(const std::string& name) {
  auto& c = cache();
  if (auto it = c.find(name); it != c.end()) return *it->second;
  Json doc = content::readJson("templates/" + name + ".json");
  if (!doc.is_object()) throw ContentError(fileOf(name), "", "a template holds one object node");
  // Cached before the check, so templates that name each other do not recurse for ever.
  auto made = std::make_unique<Template>(name, std::move(doc));
  Template& t = *made;
  c[name] = std::move(made);
  // A template is checked by building it once where nothing can see it, so a bad one fails when
  // the content that names it loads, not in the middle of play.
  if (World* world = World::current()) {
    try {
      Scene scratch(*world, -1, "__check__");
      SceneObject& holder = scratch.beginBuild("__holder__");
      buildTree(t, scratch, &holder.transform());
      scratch.abandonBuild(holder);
    } catch (...) {
      c.erase(name);
      throw;
    }
  }
  return t;
}

void Template::clearCache() { cache().clear(); }

SceneObject& Template::instantiate(Transform* parent) const {
  Scene* scene = parent ? &parent->object().scene() : World::current()->scenes().activeScene();
  if (!scene) throw std::logic_error("no scene to instantiate \"" + name_ + "\" into");
  SceneObject& root = buildTree(*this, *scene, parent);
  scene->finishBuild(root);
  return root;
}

SceneObject& Template::instantiate(Transform* parent, const Vec3& worldPosition, const Quat& worldRotation) const {
  Scene* scene = parent ? &parent->object().scene() : World::current()->scenes().activeScene();
  if (!scene) throw std::logic_error("no scene to instantiate \"" + name_ + "\" into");
  SceneObject& root = buildTree(*this, *scene, parent);
  // Placed before its lifecycle starts, so created and activated already see the final pose.
  root.transform().setPosition(worldPosition);
  root.transform().setRotation(worldRotation);
  scene->finishBuild(root);
  return root;
}

const std::string& TemplateRef::name() const {
  static const std::string none;
  return ref ? ref->name() : none;
}

void FieldCodec<TemplateRef>::read(const Json& j, TemplateRef& out, LoadContext& ctx) {
  out.ref = nullptr;
  if (j.is_null()) return;
  if (!j.is_object() || !j.contains("template") || !j["template"].is_string())
    ctx.fail("expected {\"template\": name} or null, got " + jsonKindName(j));
  const std::string name = j["template"].get<std::string>();
  try {
    out.ref = &Template::get(name);
  } catch (const ContentError& e) {
    // Only this template's own file counts as missing here; a template it places that is
    // missing names its own file.
    if (e.file() == fileOf(name) && e.problem().rfind("no such file", 0) == 0) ctx.fail("no template named \"" + name + "\"");
    throw;
  }
}

}  // namespace engine
