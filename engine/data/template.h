#pragma once
// Templates: object trees kept as JSON in content/templates/, built on demand under a parent.
// Instantiating builds the whole tree, then runs created and activated for its active parts
// before it returns.
#include <string>

#include "engine/data/field_codec.h"

namespace engine {

class SceneObject;
class Transform;
class Scene;

class Template {
 public:
  // The template of that name (content/templates/NAME.json), read and checked on first use.
  // Throws ContentError when it is missing or bad.
  static const Template& get(const std::string& name);
  // Forgets every template read so far (tests that swap the content folder).
  static void clearCache();

  const std::string& name() const { return name_; }
  const Json& document() const { return doc_; }

  // Builds the template under `parent` (a root of the active scene when null).
  SceneObject& instantiate(Transform* parent) const;
  SceneObject& instantiate(Transform* parent, const Vec3& worldPosition, const Quat& worldRotation) const;

  Template(std::string name, Json doc) : name_(std::move(name)), doc_(std::move(doc)) {}

 private:
  std::string name_;
  Json doc_;
};

// A configured reference to a template: {"template": "enemy"}. Empty when null.
struct TemplateRef {
  const Template* ref = nullptr;
  explicit operator bool() const { return ref != nullptr; }
  const Template* operator->() const { return ref; }
  const std::string& name() const;
};

template <>
struct FieldCodec<TemplateRef> {
  static const char* typeName() { return "template reference"; }
  static void read(const Json& j, TemplateRef& out, LoadContext& ctx);
};

}  // namespace engine
