#include "engine/data/registry.h"

#include <array>

namespace engine {

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const FieldInfo& f : t->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const Operation* TypeInfo::op(std::string_view n) const {
  for (const TypeInfo* t = this; t; t = t->base)
    for (const Operation& o : t->ops)
      if (o.name == n) return &o;
  return nullptr;
}

bool TypeInfo::isA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

TypeRegistry& TypeRegistry::global() {
  static TypeRegistry r;
  return r;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

int TypeRegistry::callOnComponents(SceneObject& object, std::string_view opName, const std::any* arg) const {
  // An operation may add or destroy components: walk handles taken before the first call. They
  // are on the stack while there are few, as there nearly always are: animation events come
  // through here every few frames.
  constexpr size_t kInlineTargets = 16;
  const auto& components = object.components();
  const size_t count = components.size();
  std::array<Ref<Component>, kInlineTargets> inlineTargets;
  std::vector<Ref<Component>> manyTargets;
  Ref<Component>* targets = inlineTargets.data();
  if (count > kInlineTargets) {
    manyTargets.resize(count);
    targets = manyTargets.data();
  }
  for (size_t i = 0; i < count; ++i) targets[i] = components[i].get();
  int called = 0;
  for (size_t i = 0; i < count; ++i) {
    Component* c = targets[i].get();
    if (!c) continue;
    const TypeInfo* info = typeOf(*c);
    const Operation* op = info ? info->op(opName) : nullptr;
    if (!op) continue;
    op->call(CallTarget{&c->object(), c, nullptr}, arg);
    ++called;
  }
  return called;
}

void TypeRegistry::clear() {
  byType_.clear();
  byName_.clear();
}

}  // namespace engine
