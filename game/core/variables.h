#pragma once
// Observable variables: shared values that live in data assets, so the components that read and
// write the player's strength, the coins or the level number never know each other.
//
//   listen(strength->OnChange, engine::bind<&Body::OnStrength>(this));  // in activated(); the
//   strength->Value(strength->Value() + 5);                              // engine unsubscribes
//                                                                        // on deactivation
//
// Every write notifies, even one that keeps the value. The numeric kinds hand their listeners the
// new value minus the old one; the other kinds hand over an empty value, because nobody listens to
// them for a difference. Listeners that need the new value read Value(), which already holds it.
//
// Writes of a named asset are traced as
//   {"frame":12,"kind":"var","name":"PlayerStrength","value":15,"change":5}
// with, per kind: FloatSO and IntSO numbers; BoolSO true/false and a change of false; Vector3SO
// [x,y,z] and a change of [0,0,0]; LayerMaskSO the mask as an unsigned number and a change of 0;
// TransformSO the object's path (or "" when empty) and a change of ""; AnimationCurveSO the number
// of keys and a change of 0. Temporaries made by the operators have no name and are not traced.
#include <concepts>
#include <cstdint>
#include <string>

#include "engine/anim/curve.h"
#include "engine/data/asset.h"
#include "engine/data/event.h"
#include "engine/platform/math.h"
#include "engine/scene/handle.h"
#include "engine/scene/transform.h"

namespace engine {
class TypeRegistry;
}

namespace Quellan {

// 32 bits, bit n set when layer n is included. In JSON: a number (256) or a list of layer numbers
// ([8, 9]).
struct LayerMask {
  uint32_t value = 0;

  constexpr LayerMask() = default;
  constexpr explicit LayerMask(uint32_t bits) : value(bits) {}
  constexpr bool includes(int layer) const {
    if (layer < 0 || layer > 31) return false;
    const uint32_t bit = uint32_t{1} << layer;
    return (value & bit) == bit;
  }
  friend constexpr bool operator==(LayerMask, LayerMask) = default;
};

namespace detail {
// One overload per value kind, so the template below can trace without knowing the trace format.
void traceWrite(const std::string& name, float value, float change);
void traceWrite(const std::string& name, int value, int change);
void traceWrite(const std::string& name, bool value, bool change);
void traceWrite(const std::string& name, const engine::Vec3& value, const engine::Vec3& change);
void traceWrite(const std::string& name, const engine::Ref<engine::Transform>& value, const engine::Ref<engine::Transform>& change);
void traceWrite(const std::string& name, LayerMask value, LayerMask change);
void traceWrite(const std::string& name, const engine::Curve& value, const engine::Curve& change);
}  // namespace detail

template <class T>
class SOVariable : public engine::Asset {
 public:
  using ValueType = T;

  SOVariable() = default;
  // A copy would carry the asset's name and listeners with it, and its writes would be traced as
  // the original's.
  SOVariable(const SOVariable&) = delete;
  SOVariable& operator=(const SOVariable&) = delete;

  const T& Value() const { return _value; }
  void Value(T v) {
    T change = SubtractInternal(v, _value);
    _value = std::move(v);
    if (!assetName().empty()) detail::traceWrite(assetName(), _value, change);
    // Event::raise walks the listener list as it is now, so listeners that subscribe or
    // unsubscribe from inside a handler change the next write, not this one.
    OnChange.raise(change);
  }

  virtual std::string ToString() const;

  engine::Event<T> OnChange;

 protected:
  virtual T SubtractInternal(const T& /*x*/, const T& /*y*/) const { return T{}; }

  T _value{};

  friend void registerVariableTypes(engine::TypeRegistry&);
};

class FloatSO : public SOVariable<float> {
 public:
  FloatSO() = default;
  explicit FloatSO(float value) { Value(value); }

  void Add(int amt) { Value(Value() + static_cast<float>(amt)); }
  void SetTo(const FloatSO& var) { Value(var.Value()); }
  operator float() const { return Value(); }  // NOLINT: the number is what callers want

  std::string ToString() const override;

  // The int operand is taken only as a true int, so an IntSO next to a FloatSO converts to its
  // number instead of making the operators ambiguous: `length * (level - 1)` is plain float maths.
  friend FloatSO operator+(const FloatSO& a, const FloatSO& b) { return FloatSO(a.Value() + b.Value()); }
  friend FloatSO operator-(const FloatSO& a, const FloatSO& b) { return FloatSO(a.Value() - b.Value()); }
  friend FloatSO operator*(const FloatSO& a, const FloatSO& b) { return FloatSO(a.Value() * b.Value()); }
  friend FloatSO operator/(const FloatSO& a, const FloatSO& b) { return FloatSO(a.Value() / b.Value()); }
  friend FloatSO operator%(const FloatSO& a, const FloatSO& b) { return FloatSO(Mod(a.Value(), b.Value())); }
  // One line to a template operator, like the operators above.
  // clang-format off
  template <std::same_as<int> I>
  friend FloatSO operator+(const FloatSO& a, I b) { return FloatSO(a.Value() + static_cast<float>(b)); }
  template <std::same_as<int> I>
  friend FloatSO operator-(const FloatSO& a, I b) { return FloatSO(a.Value() - static_cast<float>(b)); }
  template <std::same_as<int> I>
  friend FloatSO operator*(const FloatSO& a, I b) { return FloatSO(a.Value() * static_cast<float>(b)); }
  template <std::same_as<int> I>
  friend FloatSO operator/(const FloatSO& a, I b) { return FloatSO(a.Value() / static_cast<float>(b)); }
  template <std::same_as<int> I>
  friend FloatSO operator%(const FloatSO& a, I b) { return FloatSO(Mod(a.Value(), static_cast<float>(b))); }
  template <std::same_as<int> I>
  friend FloatSO operator+(I a, const FloatSO& b) { return FloatSO(static_cast<float>(a) + b.Value()); }
  template <std::same_as<int> I>
  friend FloatSO operator-(I a, const FloatSO& b) { return FloatSO(static_cast<float>(a) - b.Value()); }
  template <std::same_as<int> I>
  friend FloatSO operator*(I a, const FloatSO& b) { return FloatSO(static_cast<float>(a) * b.Value()); }
  template <std::same_as<int> I>
  friend FloatSO operator/(I a, const FloatSO& b) { return FloatSO(static_cast<float>(a) / b.Value()); }
  template <std::same_as<int> I>
  friend FloatSO operator%(I a, const FloatSO& b) { return FloatSO(Mod(static_cast<float>(a), b.Value())); }
  // clang-format on

 protected:
  float SubtractInternal(const float& x, const float& y) const override { return x - y; }

 private:
  static float Mod(float x, float y);  // truncated, with the sign of the dividend
};

// 32-bit two's-complement arithmetic throughout: overflow wraps, it never traps. Division and
// remainder by 0 give 0, and the smallest integer divided by -1 wraps to itself with remainder 0.
class IntSO : public SOVariable<int> {
 public:
  IntSO() = default;
  explicit IntSO(int value) { Value(value); }

  void Add(int amt) { Value(WrapAdd(Value(), amt)); }
  void SetTo(const IntSO& var) { Value(var.Value()); }
  operator int() const { return Value(); }  // NOLINT: the number is what callers want

  std::string ToString() const override;

  static int WrapAdd(int x, int y) { return static_cast<int>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y)); }
  static int WrapSub(int x, int y) { return static_cast<int>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y)); }
  static int WrapMul(int x, int y) { return static_cast<int>(static_cast<uint32_t>(x) * static_cast<uint32_t>(y)); }
  static int SafeDiv(int x, int y);
  static int SafeMod(int x, int y);

  friend IntSO operator+(const IntSO& a, const IntSO& b) { return IntSO(WrapAdd(a.Value(), b.Value())); }
  friend IntSO operator-(const IntSO& a, const IntSO& b) { return IntSO(WrapSub(a.Value(), b.Value())); }
  friend IntSO operator*(const IntSO& a, const IntSO& b) { return IntSO(WrapMul(a.Value(), b.Value())); }
  friend IntSO operator/(const IntSO& a, const IntSO& b) { return IntSO(SafeDiv(a.Value(), b.Value())); }
  friend IntSO operator%(const IntSO& a, const IntSO& b) { return IntSO(SafeMod(a.Value(), b.Value())); }
  // One line to a template operator, like the operators above.
  // clang-format off
  template <std::same_as<int> I>
  friend IntSO operator+(const IntSO& a, I b) { return IntSO(WrapAdd(a.Value(), b)); }
  template <std::same_as<int> I>
  friend IntSO operator-(const IntSO& a, I b) { return IntSO(WrapSub(a.Value(), b)); }
  template <std::same_as<int> I>
  friend IntSO operator*(const IntSO& a, I b) { return IntSO(WrapMul(a.Value(), b)); }
  template <std::same_as<int> I>
  friend IntSO operator/(const IntSO& a, I b) { return IntSO(SafeDiv(a.Value(), b)); }
  template <std::same_as<int> I>
  friend IntSO operator%(const IntSO& a, I b) { return IntSO(SafeMod(a.Value(), b)); }
  template <std::same_as<int> I>
  friend IntSO operator+(I a, const IntSO& b) { return IntSO(WrapAdd(a, b.Value())); }
  template <std::same_as<int> I>
  friend IntSO operator-(I a, const IntSO& b) { return IntSO(WrapSub(a, b.Value())); }
  template <std::same_as<int> I>
  friend IntSO operator*(I a, const IntSO& b) { return IntSO(WrapMul(a, b.Value())); }
  template <std::same_as<int> I>
  friend IntSO operator/(I a, const IntSO& b) { return IntSO(SafeDiv(a, b.Value())); }
  template <std::same_as<int> I>
  friend IntSO operator%(I a, const IntSO& b) { return IntSO(SafeMod(a, b.Value())); }
  // clang-format on

 protected:
  int SubtractInternal(const int& x, const int& y) const override { return WrapSub(x, y); }
};

class BoolSO : public SOVariable<bool> {
 public:
  BoolSO() = default;
  explicit BoolSO(bool value) { Value(value); }
  operator bool() const { return Value(); }  // NOLINT
  std::string ToString() const override { return Value() ? "True" : "False"; }
};

class Vector3SO : public SOVariable<engine::Vec3> {
 public:
  std::string ToString() const override;
};

// A transform somewhere in a scene; it reads as empty once its object is destroyed.
class TransformSO : public SOVariable<engine::Ref<engine::Transform>> {
 public:
  std::string ToString() const override;
};

class LayerMaskSO : public SOVariable<LayerMask> {
 public:
  std::string ToString() const override { return std::to_string(Value().value); }
};

// Holds the curve itself; its change is an empty curve.
class AnimationCurveSO : public SOVariable<engine::Curve> {
 public:
  std::string ToString() const override;
};

// Three curves, one per axis, read by the curve animation player. Not a variable: no value and no
// event.
class AnimationCurve3DSO : public engine::Asset {
 public:
  engine::Curve X;
  engine::Curve Y;
  engine::Curve Z;
};

template <class T>
std::string SOVariable<T>::ToString() const {
  return {};
}

// Registers the variable kinds and their fields and operations; registerCoreTypes calls it.
void registerVariableTypes(engine::TypeRegistry& registry);

}  // namespace Quellan
