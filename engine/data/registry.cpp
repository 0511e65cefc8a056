#include "engine/data/registry.h"

#include <array>
#include <cmath>
#include <string>

#include "engine/platform/float_text.h"
#include "engine/platform/log.h"

namespace engine {

std::string FieldRange::text() const {
  if (aboveLo) return "above " + detail::rangeValueText(lo) + " and up to " + detail::rangeValueText(hi);
  return "from " + detail::rangeValueText(lo) + " to " + detail::rangeValueText(hi);
}

namespace detail {

std::string rangeValueText(double v) {
  // Whole bounds as a person writes them (100000, not 1e+05); others as a float's shortest text,
  // since fields are mostly floats, so 0.1f shows as 0.1 and not its widened digits.
  if (std::abs(v) < 1e15 && v == std::trunc(v)) return std::to_string(static_cast<long long>(v));
  const float f = static_cast<float>(v);
  char buffer[64];
  char* end = static_cast<double>(f) == v ? float_text::shortest(buffer, buffer + sizeof buffer, f)
                                          : float_text::shortest(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end);
}

void outOfRange(const std::string& value, const FieldRange& r, LoadContext& ctx) {
  ctx.fail(value + " is out of range: it must be " + r.text());
}

void assetOutOfRange(const Asset& a, const std::string& value, const FieldRange& r, LoadContext& ctx) {
  const std::string file = Assets::global().fileOf(a.assetName());
  ctx.fail("the asset \"" + a.assetName() + "\"" + (file.empty() ? "" : " (" + file + ")") + " holds " + value +
           ", out of range for this field: it must be " + r.text());
}

}  // namespace detail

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

namespace {
// This type and its bases, bases first: the order a report names their requirements in.
std::vector<const TypeInfo*> chainOf(const TypeInfo& info) {
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = &info; t; t = t->base) chain.insert(chain.begin(), t);
  return chain;
}

void* selfIn(const TypeInfo& t, Component& c) { return t.self ? t.self(CallTarget{&c.object(), &c, nullptr}) : nullptr; }

// Most types require nothing; they pass without a walk that allocates, as every component built
// from content is asked when it is created.
bool requiresAnything(const TypeInfo& info) {
  for (const TypeInfo* t = &info; t; t = t->base) {
    if (!t->ownComponents.empty()) return true;
    for (const FieldInfo& f : t->fields)
      if (f.required || f.nestedMissing) return true;
  }
  return false;
}
}  // namespace

void TypeInfo::missingInRecord(const void* at, const std::string& prefix, std::vector<std::string>& out) const {
  for (const FieldInfo& f : fields) {
    if (f.required && !f.isSet(at)) out.push_back(prefix + f.name);
    if (f.nestedMissing) f.nestedMissing(at, prefix, out);
  }
}

std::vector<std::string> TypeInfo::missing(const Component& c) const {
  std::vector<std::string> out;
  const std::vector<const TypeInfo*> chain = chainOf(*this);
  for (const TypeInfo* t : chain)
    for (const OwnComponent& own : t->ownComponents)
      if (own.required && !own.present(c.object())) out.push_back(own.shown());
  // The registered `self` casts from a call target, which holds no const pointers.
  Component& live = const_cast<Component&>(c);
  for (const TypeInfo* t : chain)
    if (const void* typed = selfIn(*t, live)) t->missingInRecord(typed, "", out);
  return out;
}

bool TypeInfo::passes(Component& c) const {
  if (!requiresAnything(*this)) return true;
  const std::vector<const TypeInfo*> chain = chainOf(*this);
  for (const TypeInfo* t : chain)
    if (void* typed = selfIn(*t, c))
      for (const OwnComponent& own : t->ownComponents) own.fill(typed, c.object());
  const std::vector<std::string> lacking = missing(c);
  if (lacking.empty()) return true;
  std::string list;
  for (const std::string& m : lacking) list += (list.empty() ? "" : ", ") + m;
  log::error("\"" + c.object().path() + "\": " + name + " is missing " + list);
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

}  // namespace engine
