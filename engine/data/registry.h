#pragma once
// The type registry: for each component, asset and record type, its name, a factory, its
// configured fields and its operations callable by name. One registration function per type,
// beside the type:
//
//   void registerFailDetector(TypeRegistry& r) {
//     r.component<FailDetector>("FailDetector")
//         .field("_coyoteTime", &FailDetector::_coyoteTime)
//         .field("_fail", &FailDetector::_fail).required()
//         .op("Fail", &FailDetector::Fail);
//   }
//
// Field names in JSON are these names. How a field's JSON is read is decided by its C++ type
// (see field_codec.h); operations take no argument or one.
//
// A required field (.required()) is one the component cannot work without. A component whose
// content leaves one out is reported when it is created, naming the object, the type and every
// missing field ("\"Player\": FailDetector is missing _fail, _strength"), and then never runs: no
// hook, no operation by name. So its code needs no guard for them. The same goes for a component
// it takes from its own object (.ownComponent(&T::_mover).required()).
//
// Registering a type again does nothing: the first registration stands, so everything that points
// into it (loaded wired calls, components built from content) stays good. The same name for
// another type, or the same type under another name, is a mistake and throws.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/asset.h"
#include "engine/data/load_context.h"
#include "engine/scene/component.h"
#include "engine/scene/scene_object.h"

namespace engine {

using Json = nlohmann::json;

// What an operation is called on.
struct CallTarget {
  SceneObject* object = nullptr;
  Component* component = nullptr;
  Asset* asset = nullptr;
};

struct Operation {
  std::string name;
  // The parameter's type, or void for none.
  std::type_index param = std::type_index(typeid(void));
  std::string paramName;
  // Calls with the argument (an std::any holding exactly `param`), or nullptr for none.
  std::function<void(const CallTarget&, const std::any*)> call;
  // Reads a configured argument from JSON into a holder that reference fix-ups may still fill;
  // empty for parameter types that cannot be configured (they only come from events).
  std::function<std::shared_ptr<std::any>(const Json&, LoadContext&)> readArg;
};

namespace detail {
template <class... A>
struct FirstArg {
  using type = void;
};
template <class A>
struct FirstArg<A> {
  using type = std::decay_t<A>;
};
}  // namespace detail

// The values a field may take, declared with its registration (.range(lo, hi), .positive()). A
// value outside makes the content that gives it fail to load, naming the file, the place in it
// and the range: content that cannot work (a runner that never moves, a track that ends before
// it starts) is stopped at the start rather than found in play.
struct FieldRange {
  double lo = 0, hi = 0;
  bool aboveLo = false;  // lo itself is outside
  bool holds(double v) const { return (aboveLo ? v > lo : v >= lo) && v <= hi; }
  std::string text() const;  // "from 0 to 100000", "above 0 and up to 100"
};

struct FieldInfo {
  std::string name;
  std::string typeName;
  bool required = false;
  // Whether the content gave the field a value (a reference that names something, a list with
  // something in it); set for the field types that can be left out.
  std::function<bool(const void* self)> isSet;
  // For a field holding registered records (one or a list): adds the missing required fields of
  // each, as "name[1].field", to `out`.
  std::function<void(const void* self, const std::string& prefix, std::vector<std::string>& out)> nestedMissing;
  // Reads the field of `self` (a pointer to the registered type) from JSON.
  std::function<void(void* self, const Json&, LoadContext&)> read;
  std::optional<FieldRange> range;
  // Holds the field's value, as read, against `range`; set for fields whose value is a number:
  // a number, each part of a vector, or the value of the variable asset the field names.
  std::function<void(void* self, const FieldRange&, LoadContext&)> checkRange;

  // What the loaders call: read, then the range.
  void load(void* self, const Json& j, LoadContext& ctx) const {
    read(self, j, ctx);
    if (range) checkRange(self, *range, ctx);
  }
};

enum class TypeKind { Component, Asset, Record, Object };

// A component a component takes from its own object when it is created (a mover, a text).
struct OwnComponent {
  bool required = false;
  // Keeps the object's one (or none) in the member.
  std::function<void(void* self, const SceneObject& object)> fill;
  std::function<bool(const SceneObject& object)> present;
  // How the report names it: "a CharacterMover on its own object".
  std::function<std::string()> shown;
};

struct TypeInfo final : CreationCheck {
  std::string name;
  TypeKind kind = TypeKind::Record;
  std::type_index type = std::type_index(typeid(void));
  const TypeInfo* base = nullptr;
  std::function<std::unique_ptr<Component>()> makeComponent;
  uint32_t hooks = kHookAll;
  std::function<std::unique_ptr<Asset>()> makeAsset;
  // From a pointer to the common base (Component, Asset) to a pointer to this type, or nullptr
  // when the object is not one.
  std::function<void*(const CallTarget&)> self;
  std::vector<FieldInfo> fields;
  std::vector<OwnComponent> ownComponents;
  std::vector<Operation> ops;

  // Looks in this type, then its bases.
  const FieldInfo* field(std::string_view name) const;
  const Operation* op(std::string_view name) const;
  bool isA(const TypeInfo& other) const;

  // What a live component of this type lacks of what it requires, own components first, in the
  // order they were registered (bases first).
  std::vector<std::string> missing(const Component& c) const;
  // The same for a record of this type at `self`, each name after `prefix`.
  void missingInRecord(const void* at, const std::string& prefix, std::vector<std::string>& out) const;
  // Fills the own components, then reports what is missing (see CreationCheck).
  bool passes(Component& c) const override;
};

class TypeRegistry;

// Records what a registration says about its type; handed out for a type that is already
// registered, it records nothing (`info` is null).
template <class T>
class TypeBuilder {
 public:
  TypeBuilder(TypeRegistry& r, TypeInfo* info) : registry_(r), info_(info) {}

  template <class M>
  TypeBuilder& field(const std::string& name, M T::*member);
  // The range of the field registered last (see FieldRange): from lo to hi, both allowed.
  TypeBuilder& range(double lo, double hi) { return limit({lo, hi, false}); }
  // Above 0 (0 itself is outside) and up to hi.
  TypeBuilder& positive(double hi) { return limit({0, hi, true}); }
  // The field or own component registered last must be there (see the top of this file).
  TypeBuilder& required();
  // A component of type C that T takes from its own object when it is created, kept in `member`.
  template <class C>
  TypeBuilder& ownComponent(Ref<C> T::*member);
  template <class R, class... A>
  TypeBuilder& op(std::string name, R (T::*fn)(A...));
  // An operation written as a function of (T&, argument...), for setters and adapters.
  template <class Fn>
  TypeBuilder& opFn(std::string name, Fn fn);
  // Fields and operations of a registered base type apply to this one too.
  template <class B>
  TypeBuilder& base();

 private:
  template <class... A, class F>
  void addOp(std::string name, F invoke);
  TypeBuilder& limit(FieldRange r) {
    if (!info_) return *this;
    if (last_ != Last::Field || !info_->fields.back().checkRange)
      throw std::logic_error(info_->name + ": a range is declared for a field that holds no number");
    info_->fields.back().range = r;
    return *this;
  }
  TypeRegistry& registry_;
  TypeInfo* info_;
  enum class Last { Nothing, Field, OwnComponent } last_ = Last::Nothing;
};

class TypeRegistry {
 public:
  // The process-wide registry that the program and the tests fill at start-up.
  static TypeRegistry& global();

  template <class T>
  TypeBuilder<T> component(std::string name) {
    TypeInfo* info = add<T>(std::move(name), TypeKind::Component);
    if (info) {
      info->makeComponent = [] { return std::unique_ptr<Component>(new T()); };
      info->hooks = hookMaskOf<T>();
      info->self = [](const CallTarget& t) -> void* { return t.component ? dynamic_cast<T*>(t.component) : nullptr; };
    }
    return {*this, info};
  }
  template <class T>
  TypeBuilder<T> asset(std::string name) {
    TypeInfo* info = add<T>(std::move(name), TypeKind::Asset);
    if (info) {
      if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        info->makeAsset = [] { return std::unique_ptr<Asset>(new T()); };
      info->self = [](const CallTarget& t) -> void* { return t.asset ? dynamic_cast<T*>(t.asset) : nullptr; };
    }
    return {*this, info};
  }
  // A plain record read field by field (a level entry, a cloud zone).
  template <class T>
  TypeBuilder<T> record(std::string name) {
    return {*this, add<T>(std::move(name), TypeKind::Record)};
  }

  // A type with its own way to find `self` in a call target (the scene object's own operations).
  template <class T>
  TypeBuilder<T> custom(std::string name, TypeKind kind, std::function<void*(const CallTarget&)> self) {
    TypeInfo* info = add<T>(std::move(name), kind);
    if (info) info->self = std::move(self);
    return {*this, info};
  }

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  template <class T>
  const TypeInfo* find() const {
    return find(std::type_index(typeid(T)));
  }
  // The registered type of a live component or asset (its most derived registered type).
  const TypeInfo* typeOf(const Component& c) const { return find(std::type_index(typeid(c))); }
  const TypeInfo* typeOf(const Asset& a) const { return find(std::type_index(typeid(a))); }

  // Calls `op` on every component of `object` whose type has it, in component order; returns how
  // many were called. Animation events use this.
  int callOnComponents(SceneObject& object, std::string_view op, const std::any* arg = nullptr) const;

 private:
  // The new entry, or nullptr when T is already registered under this name: entries are never
  // rebuilt or removed, since loaded content points into them.
  template <class T>
  TypeInfo* add(const std::string& name, TypeKind kind) {
    const std::type_index type(typeid(T));
    if (auto it = byName_.find(name); it != byName_.end()) {
      if (it->second->type != type) throw std::logic_error("two types are registered as \"" + name + "\"");
      return nullptr;
    }
    if (byType_.count(type))
      throw std::logic_error("the type registered as \"" + byType_[type]->name + "\" is registered again as \"" + name + "\"");
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->kind = kind;
    info->type = type;
    TypeInfo* ref = info.get();
    byType_[ref->type] = ref;
    byName_[name] = std::move(info);
    return ref;
  }
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

}  // namespace engine

#include "engine/data/field_codec.h"

namespace engine {

namespace detail {

std::string rangeValueText(double v);
[[noreturn]] void outOfRange(const std::string& value, const FieldRange& r, LoadContext& ctx);
[[noreturn]] void assetOutOfRange(const Asset& a, const std::string& value, const FieldRange& r, LoadContext& ctx);

template <class M>
concept RangedNumber = std::is_arithmetic_v<M> && !std::is_same_v<M, bool>;
template <class M>
concept RangedVector = std::is_same_v<M, Vec2> || std::is_same_v<M, Vec3> || std::is_same_v<M, Vec4>;
// A variable asset: the number it holds is what the field stands for.
template <class M>
concept RangedVariable = std::is_pointer_v<M> && std::is_base_of_v<Asset, std::remove_pointer_t<M>> && requires(M a) {
  requires RangedNumber<std::decay_t<decltype(a->Value())>>;
};

// What "left out" means for a field of type M: a reference naming nothing, an empty list or text.
template <class M>
std::function<bool(const M&)> setCheck() {
  if constexpr (requires(const M& m) { m.isSet(); }) return [](const M& m) { return m.isSet(); };
  else if constexpr (std::is_pointer_v<M>) return [](const M& m) { return m != nullptr; };
  else if constexpr (requires(const M& m) { m.empty(); }) return [](const M& m) { return !m.empty(); };
  else if constexpr (std::is_class_v<M> && requires(const M& m) { static_cast<bool>(m); })
    return [](const M& m) { return static_cast<bool>(m); };
  else return {};
}

template <class M>
inline constexpr bool kIsRecord = std::is_base_of_v<RecordCodec<M, true>, FieldCodec<M>>;
template <class M>
struct RecordList {
  static constexpr bool value = false;
};
template <class R>
struct RecordList<std::vector<R>> {
  static constexpr bool value = kIsRecord<R>;
  using Record = R;
};

template <class M>
std::function<void(const M&, const FieldRange&, LoadContext&)> rangeCheck() {
  if constexpr (RangedNumber<M>) {
    return [](const M& v, const FieldRange& r, LoadContext& ctx) {
      if (!r.holds(static_cast<double>(v))) outOfRange(rangeValueText(static_cast<double>(v)), r, ctx);
    };
  } else if constexpr (RangedVector<M>) {
    return [](const M& v, const FieldRange& r, LoadContext& ctx) {
      for (int i = 0; i < M::length(); ++i)
        if (!r.holds(static_cast<double>(v[i]))) {
          std::string shown = "[";
          for (int k = 0; k < M::length(); ++k) shown += (k ? ", " : "") + rangeValueText(static_cast<double>(v[k]));
          outOfRange(shown + "]", r, ctx);
        }
    };
  } else if constexpr (RangedVariable<M>) {
    return [](const M& a, const FieldRange& r, LoadContext& ctx) {
      if (a && !r.holds(static_cast<double>(a->Value()))) assetOutOfRange(*a, rangeValueText(static_cast<double>(a->Value())), r, ctx);
    };
  } else {
    return {};
  }
}

}  // namespace detail

template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::field(const std::string& name, M T::*member) {
  if (!info_) return *this;
  FieldInfo f;
  f.name = name;
  f.typeName = FieldCodec<M>::typeName();
  f.read = [member](void* self, const Json& j, LoadContext& ctx) { FieldCodec<M>::read(j, static_cast<T*>(self)->*member, ctx); };
  if (auto check = detail::rangeCheck<M>())
    f.checkRange = [member, check](void* self, const FieldRange& r, LoadContext& ctx) { check(static_cast<T*>(self)->*member, r, ctx); };
  if (auto set = detail::setCheck<M>()) f.isSet = [member, set](const void* self) { return set(static_cast<const T*>(self)->*member); };
  // Records find their own registration when asked, so they may be registered after this type.
  const TypeRegistry* registry = &registry_;
  if constexpr (detail::RecordList<M>::value) {
    using R = typename detail::RecordList<M>::Record;
    f.nestedMissing = [member, registry, name](const void* self, const std::string& prefix, std::vector<std::string>& out) {
      const TypeInfo* record = registry->template find<R>();
      if (!record) return;
      const M& list = static_cast<const T*>(self)->*member;
      for (size_t i = 0; i < list.size(); ++i) record->missingInRecord(&list[i], prefix + name + "[" + std::to_string(i) + "].", out);
    };
  } else if constexpr (detail::kIsRecord<M>) {
    f.nestedMissing = [member, registry, name](const void* self, const std::string& prefix, std::vector<std::string>& out) {
      if (const TypeInfo* record = registry->template find<M>())
        record->missingInRecord(&(static_cast<const T*>(self)->*member), prefix + name + ".", out);
    };
  }
  info_->fields.push_back(std::move(f));
  last_ = Last::Field;
  return *this;
}

template <class T>
TypeBuilder<T>& TypeBuilder<T>::required() {
  if (!info_) return *this;
  if (last_ == Last::OwnComponent) {
    info_->ownComponents.back().required = true;
  } else {
    if (last_ != Last::Field || !info_->fields.back().isSet)
      throw std::logic_error(info_->name + ": a field that cannot be left out is declared required");
    info_->fields.back().required = true;
  }
  return *this;
}

template <class T>
template <class C>
TypeBuilder<T>& TypeBuilder<T>::ownComponent(Ref<C> T::*member) {
  if (!info_) return *this;
  static_assert(std::is_base_of_v<Component, C>, "an own component is a component");
  OwnComponent own;
  own.fill = [member](void* self, const SceneObject& object) { static_cast<T*>(self)->*member = object.getComponent<C>(); };
  own.present = [](const SceneObject& object) { return object.getComponent<C>() != nullptr; };
  const TypeRegistry* registry = &registry_;
  own.shown = [registry] {
    const TypeInfo* c = registry->template find<C>();
    return std::string("a ") + (c ? c->name : typeid(C).name()) + " on its own object";
  };
  info_->ownComponents.push_back(std::move(own));
  last_ = Last::OwnComponent;
  return *this;
}

template <class T>
template <class... A, class F>
void TypeBuilder<T>::addOp(std::string name, F invoke) {
  static_assert(sizeof...(A) <= 1, "operations callable by name take no argument or one");
  if (!info_) return;
  Operation op;
  op.name = std::move(name);
  const TypeInfo* info = info_;
  if constexpr (sizeof...(A) == 0) {
    op.call = [info, invoke](const CallTarget& t, const std::any*) {
      if (t.component && t.component->misconfigured()) return;
      if (void* self = info->self ? info->self(t) : nullptr) invoke(*static_cast<T*>(self));
    };
  } else {
    using P = typename detail::FirstArg<A...>::type;
    op.param = std::type_index(typeid(P));
    if constexpr (Configurable<P>) op.paramName = FieldCodec<P>::typeName();
    else op.paramName = typeid(P).name();
    op.call = [info, invoke](const CallTarget& t, const std::any* arg) {
      if (t.component && t.component->misconfigured()) return;
      void* self = info->self ? info->self(t) : nullptr;
      if (!self) return;
      if (arg && arg->type() == typeid(P)) invoke(*static_cast<T*>(self), std::any_cast<const P&>(*arg));
      else invoke(*static_cast<T*>(self), P{});
    };
    if constexpr (Configurable<P>) {
      op.readArg = [](const Json& j, LoadContext& ctx) {
        auto holder = std::make_shared<std::any>(P{});
        FieldCodec<P>::read(j, std::any_cast<P&>(*holder), ctx);
        return holder;
      };
    }
  }
  info_->ops.push_back(std::move(op));
}

template <class T>
template <class R, class... A>
TypeBuilder<T>& TypeBuilder<T>::op(std::string name, R (T::*fn)(A...)) {
  addOp<A...>(std::move(name), [fn](T& self, auto&&... args) { (self.*fn)(args...); });
  return *this;
}

template <class T>
template <class Fn>
TypeBuilder<T>& TypeBuilder<T>::opFn(std::string name, Fn fn) {
  using Sig = decltype(std::function(fn));
  [&]<class R, class Self, class... A>(std::function<R(Self, A...)>*) {
    addOp<A...>(std::move(name), [fn](T& self, auto&&... args) { fn(self, args...); });
  }(static_cast<Sig*>(nullptr));
  return *this;
}

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::base() {
  if (info_) info_->base = registry_.template find<B>();
  return *this;
}

}  // namespace engine
