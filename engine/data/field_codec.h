#pragma once
// How a configured field is read from JSON, chosen by its C++ type. Each service adds the codecs
// of its own types beside them (curves, wired events, templates); what is here covers the plain
// values, lists, references to objects, components and assets, and registered records.
//
// References:
//   {"object": "Canvas/Loading"}           an object of the same document, by path from a root
//   {"component": "Player:CharacterMover"} a component of the given type on that object
//   {"asset": "PlayerStrength"}            a data asset, loaded on first use
//   null                                   nothing
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/asset.h"
#include "engine/data/load_context.h"
#include "engine/platform/math.h"
#include "engine/scene/handle.h"
#include "engine/scene/scene_object.h"

namespace engine {

using Json = nlohmann::json;

// Names for enumerations written as text in JSON; without a specialization enums are numbers.
template <class E>
struct EnumNames {
  static constexpr bool known = false;
};

std::string jsonKindName(const Json& j);

// Registered records (plain structs) read their fields by name; this is what a class type without
// a codec of its own falls back to. Other types without a codec are not configurable at all.
namespace detail {
void readRecord(const std::type_info& type, void* self, const Json& j, LoadContext& ctx);
const char* recordTypeName(const std::type_info& type);
}  // namespace detail

template <class T, bool = std::is_class_v<T>>
struct RecordCodec {};
template <class T>
struct RecordCodec<T, true> {
  static const char* typeName() { return detail::recordTypeName(typeid(T)); }
  static void read(const Json& j, T& out, LoadContext& ctx) { detail::readRecord(typeid(T), &out, j, ctx); }
};

template <class T, class = void>
struct FieldCodec : RecordCodec<T> {};

template <class T>
concept Configurable = requires {
  FieldCodec<T>::typeName();
};

template <>
struct FieldCodec<bool> {
  static const char* typeName() { return "bool"; }
  static void read(const Json& j, bool& out, LoadContext& ctx);
};
template <>
struct FieldCodec<int> {
  static const char* typeName() { return "int"; }
  static void read(const Json& j, int& out, LoadContext& ctx);
};
template <>
struct FieldCodec<unsigned> {
  static const char* typeName() { return "unsigned"; }
  static void read(const Json& j, unsigned& out, LoadContext& ctx);
};
template <>
struct FieldCodec<float> {
  static const char* typeName() { return "float"; }
  static void read(const Json& j, float& out, LoadContext& ctx);
};
template <>
struct FieldCodec<double> {
  static const char* typeName() { return "double"; }
  static void read(const Json& j, double& out, LoadContext& ctx);
};
template <>
struct FieldCodec<std::string> {
  static const char* typeName() { return "string"; }
  static void read(const Json& j, std::string& out, LoadContext& ctx);
};
template <>
struct FieldCodec<Vec2> {
  static const char* typeName() { return "vector2"; }
  static void read(const Json& j, Vec2& out, LoadContext& ctx);
};
template <>
struct FieldCodec<Vec3> {
  static const char* typeName() { return "vector3"; }
  static void read(const Json& j, Vec3& out, LoadContext& ctx);
};
template <>
struct FieldCodec<Vec4> {
  static const char* typeName() { return "vector4"; }
  static void read(const Json& j, Vec4& out, LoadContext& ctx);
};
// A rotation as Euler angles in degrees, [x, y, z].
template <>
struct FieldCodec<Quat> {
  static const char* typeName() { return "rotation"; }
  static void read(const Json& j, Quat& out, LoadContext& ctx);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static const char* typeName() { return "enum"; }
  static void read(const Json& j, E& out, LoadContext& ctx) {
    if constexpr (EnumNames<E>::known) {
      if (j.is_string()) {
        const std::string s = j.get<std::string>();
        for (const auto& [value, name] : EnumNames<E>::names)
          if (s == name) {
            out = value;
            return;
          }
        ctx.fail("\"" + s + "\" is not one of the names of this enumeration");
      }
    }
    int v = 0;
    FieldCodec<int>::read(j, v, ctx);
    out = static_cast<E>(v);
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string typeNameStr() { return std::string("list of ") + FieldCodec<T>::typeName(); }
  static const char* typeName() {
    static const std::string n = typeNameStr();
    return n.c_str();
  }
  static void read(const Json& j, std::vector<T>& out, LoadContext& ctx) {
    if (!j.is_array()) ctx.fail("expected a list, got " + jsonKindName(j));
    // Sized before reading: deferred reference fix-ups hold addresses of the elements.
    out.clear();
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      LoadContext::Step step(ctx, i);
      FieldCodec<T>::read(j[i], out[i], ctx);
    }
  }
};

// References to objects and components resolve once the whole document is built.
namespace detail {
SceneObject* resolveObjectRef(const Json& j, LoadContext& ctx, std::string* componentType);
Component* findComponentByTypeName(SceneObject& o, const std::string& typeName, LoadContext& ctx);
Asset& resolveAssetRef(const Json& j, LoadContext& ctx);
std::string assetTypeName(const Asset& a);
}  // namespace detail

template <class T>
struct FieldCodec<Ref<T>> {
  static const char* typeName() { return std::is_base_of_v<Component, T> ? "component reference" : "object reference"; }
  static void read(const Json& j, Ref<T>& out, LoadContext& ctx) {
    out.reset();
    if (j.is_null()) return;
    if (!j.is_object() || (!j.contains("object") && !j.contains("component")))
      ctx.fail(std::string("expected {\"object\": path}") + (std::is_base_of_v<Component, T> ? " or {\"component\": \"path:Type\"}" : "") +
               " or null, got " + jsonKindName(j));
    ctx.defer([&out, copy = j, &ctx] {
      std::string typeName;
      SceneObject* o = detail::resolveObjectRef(copy, ctx, &typeName);
      if constexpr (std::is_base_of_v<Component, T>) {
        T* c = nullptr;
        if (!typeName.empty()) c = dynamic_cast<T*>(detail::findComponentByTypeName(*o, typeName, ctx));
        else c = o->getComponent<T>();
        if (!c) ctx.fail("the object \"" + o->path() + "\" has no component of the type this field needs");
        out = Ref<T>(c);
      } else if constexpr (std::is_same_v<T, Transform>) {
        out = Ref<T>(&o->transform());
      } else {
        out = Ref<T>(o);
      }
    });
  }
};

template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static const char* typeName() { return "asset reference"; }
  static void read(const Json& j, T*& out, LoadContext& ctx) {
    out = nullptr;
    if (j.is_null()) return;
    Asset& a = detail::resolveAssetRef(j, ctx);
    out = dynamic_cast<T*>(&a);
    if (!out) ctx.fail("the asset \"" + a.assetName() + "\" is a " + detail::assetTypeName(a) + ", not the type this field needs");
  }
};

}  // namespace engine
