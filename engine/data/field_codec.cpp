/*
 * Turns parsed JSON into typed values, and refuses whatever does not fit by calling ctx.fail,
 * which throws with the file and the current JSON path. The scalar and vector readers check the
 * JSON kind first, then the range, and assign last. The helpers in detail serve the templates in
 * the header: object and component references resolve inside fix-ups deferred until the tree is
 * built, while asset references resolve at once. Records are read by looking up each JSON key in
 * the type registry, which leads back into these codecs for the field's own type.
 */
#include "engine/data/field_codec.h"

#include <cmath>
#include <limits>

#include "engine/data/registry.h"
#include "engine/scene/scene_object.h"

namespace engine {

// Each result carries its article so that it can follow "got " in a message. The three ways the
// library stores a number read alike, and the default covers its remaining kinds, such as binary.
std::string jsonKindName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "something else";
  }
}

void FieldCodec<bool>::read(const Json& j, bool& out, LoadContext& ctx) {
  // Since fail never returns, get is reached only with the right kind; the other readers rely on
  // this too.
  if (!j.is_boolean()) ctx.fail("expected true or false, got " + jsonKindName(j));
  out = j.get<bool>();
}

void FieldCodec<int>::read(const Json& j, int& out, LoadContext& ctx) {
  if (j.is_number_integer() || j.is_number_unsigned()) {
    const auto v = j.get<long long>();
    // Must come before the signed test: 18446744073709551615 read as long long wraps to -1, which
    // would pass as a valid int.
    if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
      ctx.fail("the number is too large for a 32-bit integer");
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) ctx.fail("the number does not fit a 32-bit integer");
    out = static_cast<int>(v);
    return;
  }
  // 3.0 is fine where an integer is wanted; 3.5 is a mistake.
  if (j.is_number_float()) {
    const double d = j.get<double>();
    // The bounds are tested before the cast because converting an out-of-range double to int is
    // undefined; 1e20 is whole but ends in the failure below.
    if (std::floor(d) == d && d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) {
      out = static_cast<int>(d);
      return;
    }
    ctx.fail("expected a whole number, got " + j.dump());
  }
  ctx.fail("expected a whole number, got " + jsonKindName(j));
}

void FieldCodec<unsigned>::read(const Json& j, unsigned& out, LoadContext& ctx) {
  // A non-negative number may be stored as signed when the JSON was built in code, so both forms
  // are accepted. Unlike the int reader, this one refuses 3.0.
  if (!j.is_number_unsigned() && !(j.is_number_integer() && j.get<long long>() >= 0))
    ctx.fail("expected a whole number of 0 or more, got " + (j.is_number() ? j.dump() : jsonKindName(j)));
  const auto v = j.get<unsigned long long>();
  if (v > std::numeric_limits<unsigned>::max()) ctx.fail("the number does not fit 32 bits");
  out = static_cast<unsigned>(v);
}

namespace {
// A number JSON holds that a float does not would turn into an infinity without a word.
float toFloat(const Json& j, LoadContext& ctx) {
  const double d = j.get<double>();
  // Compared as doubles, before narrowing: 1e39 fails here.
  if (std::abs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    ctx.fail(j.dump() + " is out of range for a float (up to 3.4e38 either way)");
  return static_cast<float>(d);
}
}  // namespace

void FieldCodec<float>::read(const Json& j, float& out, LoadContext& ctx) {
  if (!j.is_number()) ctx.fail("expected a number, got " + jsonKindName(j));
  out = toFloat(j, ctx);
}

void FieldCodec<double>::read(const Json& j, double& out, LoadContext& ctx) {
  if (!j.is_number()) ctx.fail("expected a number, got " + jsonKindName(j));
  out = j.get<double>();
}

void FieldCodec<std::string>::read(const Json& j, std::string& out, LoadContext& ctx) {
  if (!j.is_string()) ctx.fail("expected a text, got " + jsonKindName(j));
  out = j.get<std::string>();
}

template <int N>
static void readFloats(const Json& j, float* out, LoadContext& ctx) {
  // The length must match exactly, so no component is left unset or silently dropped.
  if (!j.is_array() || j.size() != N)
    ctx.fail("expected a list of " + std::to_string(N) + " numbers, got " + jsonKindName(j) +
             (j.is_array() ? " of " + std::to_string(j.size()) : ""));
  for (int i = 0; i < N; ++i) {
    // The message carries the index because no path step is opened for the item.
    if (!j[static_cast<size_t>(i)].is_number()) ctx.fail("item " + std::to_string(i) + " is not a number");
    out[i] = toFloat(j[static_cast<size_t>(i)], ctx);
  }
}

void FieldCodec<Vec2>::read(const Json& j, Vec2& out, LoadContext& ctx) { readFloats<2>(j, &out.x, ctx); }
void FieldCodec<Vec3>::read(const Json& j, Vec3& out, LoadContext& ctx) { readFloats<3>(j, &out.x, ctx); }
void FieldCodec<Vec4>::read(const Json& j, Vec4& out, LoadContext& ctx) { readFloats<4>(j, &out.x, ctx); }
void FieldCodec<Quat>::read(const Json& j, Quat& out, LoadContext& ctx) {
  // Read into a temporary, so a bad list leaves the rotation as it was.
  Vec3 euler;
  readFloats<3>(j, &euler.x, ctx);
  out = eulerDegrees(euler);
}

namespace detail {

// Expects an object holding "component" or "object", which the reference codec checks before
// deferring; "component" wins if both are there. componentType is written only for the "component"
// form, so an empty string tells the caller to search by the field's C++ type.
SceneObject* resolveObjectRef(const Json& j, LoadContext& ctx, std::string* componentType) {
  if (!ctx.findObject) ctx.fail("a data asset cannot refer to scene objects");
  std::string path;
  if (j.contains("component")) {
    if (!j["component"].is_string()) ctx.fail("\"component\" must be a text \"path:Type\"");
    const std::string s = j["component"].get<std::string>();
    // Splits at the last colon, so a path may contain colons itself: "A:B:Mover" gives path "A:B"
    // and type "Mover". Neither side may be empty.
    const size_t colon = s.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == s.size()) ctx.fail("\"" + s + "\" is not of the form \"path:Type\"");
    path = s.substr(0, colon);
    if (componentType) *componentType = s.substr(colon + 1);
  } else {
    if (!j["object"].is_string()) ctx.fail("\"object\" must be a text path");
    path = j["object"].get<std::string>();
  }
  SceneObject* o = ctx.findObject(path);
  if (!o) ctx.fail("no object \"" + path + "\" in this document");
  return o;
}

// Returns the first component, in the object's order, whose registered type is the wanted one or
// derives from it; components of unregistered types are passed over.
Component* findComponentByTypeName(SceneObject& o, const std::string& typeName, LoadContext& ctx) {
  const TypeInfo* wanted = TypeRegistry::global().find(typeName);
  if (!wanted || wanted->kind != TypeKind::Component) ctx.fail("unknown component type \"" + typeName + "\"");
  for (auto& c : o.components()) {
    const TypeInfo* t = TypeRegistry::global().typeOf(*c);
    if (t && t->isA(*wanted)) return c.get();
  }
  ctx.fail("the object \"" + o.path() + "\" has no " + typeName);
}

Asset& resolveAssetRef(const Json& j, LoadContext& ctx) {
  if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
    ctx.fail("expected {\"asset\": name} or null, got " + jsonKindName(j));
  const std::string name = j["asset"].get<std::string>();
  try {
    return Assets::global().get(name);
  } catch (const ContentError& e) {
    // The asset this field names being missing is this field's problem. A broken asset file
    // speaks for itself, and so does a missing asset that one of its own fields names.
    if (e.file() == "content/assets" && e.problem() == "no asset named \"" + name + "\"") ctx.fail(e.problem());
    // Rethrows the original error, which keeps its own file and path.
    throw;
  }
}

std::string assetTypeName(const Asset& a) {
  const TypeInfo* t = TypeRegistry::global().typeOf(a);
  return t ? t->name : typeid(a).name();
}

// Walks the keys of the JSON, not the registered fields: a field left out keeps the value it had,
// and a misspelt key is an error.
void readRecord(const std::type_info& type, void* self, const Json& j, LoadContext& ctx) {
  const TypeInfo* info = TypeRegistry::global().find(std::type_index(type));
  if (!info || info->kind != TypeKind::Record) ctx.fail(std::string("the type ") + type.name() + " cannot be configured");
  if (!j.is_object()) ctx.fail("expected an object for " + info->name + ", got " + jsonKindName(j));
  for (auto it = j.begin(); it != j.end(); ++it) {
    // Opened before the lookup so that an unknown key is also reported at its own path.
    LoadContext::Step step(ctx, it.key());
    const FieldInfo* f = info->field(it.key());
    if (!f) ctx.fail("unknown field \"" + it.key() + "\" of " + info->name);
    f->load(self, it.value(), ctx);
  }
}

// The pointer stays valid because registry entries are never removed. "record" is returned while
// the type has no registration.
const char* recordTypeName(const std::type_info& type) {
  const TypeInfo* info = TypeRegistry::global().find(std::type_index(type));
  return info ? info->name.c_str() : "record";
}

}  // namespace detail
}  // namespace engine
