/*
 * Holds the parts of the variable assets that need no template: trace output, text forms,
 * non-trapping integer division, registration by name and the JSON readers for masks and curves. A
 * write enters through the header's Value(v), which stores the value, calls the traceWrite
 * overload for its kind if the asset is named, and then raises OnChange. The registered operations
 * end in that same setter, so a wired call notifies just as a write from code does.
 */
#include "game/core/variables.h"

#include <climits>
#include <cmath>
#include <stdexcept>

#include "engine/anim/curve_json.h"
#include "engine/data/registry.h"
#include "engine/platform/log.h"
#include "engine/platform/trace.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/number_format.h"
#include "game/core/codecs.h"

namespace Quellan {

namespace detail {
namespace {
// Trace lines are only built while tracing is on; the name test in the setter already keeps
// temporaries out.
template <class V, class C>
void line(const std::string& name, const V& value, const C& change) {
  engine::trace::Line("var").add("name", name).add("value", value).add("change", change);
}

// An empty reference, or one whose object is gone, gives "" instead of following a null pointer.
std::string pathOf(const engine::Ref<engine::Transform>& t) {
  engine::Transform* tr = t.get();
  return tr ? tr->object().path() : std::string();
}
}  // namespace

void traceWrite(const std::string& name, float value, float change) { line(name, value, change); }
void traceWrite(const std::string& name, int value, int change) { line(name, value, change); }
void traceWrite(const std::string& name, bool value, bool change) { line(name, value, change); }
void traceWrite(const std::string& name, const engine::Vec3& value, const engine::Vec3& change) { line(name, value, change); }
void traceWrite(const std::string& name, const engine::Ref<engine::Transform>& value, const engine::Ref<engine::Transform>& change) {
  // The paths are built as arguments, before line() runs, so the test must come first to spare
  // that work while tracing is off.
  if (!engine::trace::enabled()) return;
  line(name, pathOf(value), pathOf(change));
}
void traceWrite(const std::string& name, LayerMask value, LayerMask change) { line(name, value.value, change.value); }
void traceWrite(const std::string& name, const engine::Curve& value, const engine::Curve& change) {
  // Only key counts are written, so swapping one curve for another of equal length leaves the same
  // value in the trace.
  line(name, value.length(), change.length());
}
}  // namespace detail

// Mod(-7.5, 2) is -1.5. A divisor of 0 gives NaN, unlike the integer kind, which gives 0.
float FloatSO::Mod(float x, float y) { return std::fmod(x, y); }

std::string FloatSO::ToString() const { return engine::formatGeneral(Value()); }

int IntSO::SafeDiv(int x, int y) {
  if (y == 0) return 0;
  if (x == INT_MIN && y == -1) return INT_MIN;  // the one quotient that does not fit
  return x / y;
}

int IntSO::SafeMod(int x, int y) {
  // Any remainder by -1 is 0 anyway, so the shortcut changes no result. Otherwise the sign follows
  // x: -7 and 3 give -1.
  if (y == 0 || y == -1) return 0;  // INT_MIN % -1 traps on common hardware
  return x % y;
}

std::string IntSO::ToString() const { return engine::formatInteger(Value()); }

std::string Vector3SO::ToString() const {
  const engine::Vec3& v = Value();
  return "(" + engine::formatGeneral(v.x) + ", " + engine::formatGeneral(v.y) + ", " + engine::formatGeneral(v.z) + ")";
}

std::string TransformSO::ToString() const { return detail::pathOf(Value()); }

std::string AnimationCurveSO::ToString() const { return "Curve (" + std::to_string(Value().length()) + " keys)"; }

void registerVariableTypes(engine::TypeRegistry& r) {
  // Value names both a getter and a setter, so a lambda picks the setter, while Add can be passed
  // directly. _value is declared in the base template, hence the field type spelled out beside it.
  r.asset<FloatSO>("FloatSO")
      .field<float>("_value", &FloatSO::_value)
      .op("Add", &FloatSO::Add)
      .opFn("SetTo",
            [](FloatSO& self, FloatSO* var) {
              // SetTo takes a reference, so a null argument has to stop here; the value then stays
              // as it was and no listener runs.
              if (var) self.SetTo(*var);
              else engine::log::error("FloatSO \"" + self.assetName() + "\": SetTo was called without a variable");
            })
      .opFn("Value", [](FloatSO& self, float v) { self.Value(v); });
  // Add wraps: 2147483647 plus 1 stores -2147483648, and listeners still receive a change of 1
  // because the subtraction wraps too.
  r.asset<IntSO>("IntSO")
      .field<int>("_value", &IntSO::_value)
      .op("Add", &IntSO::Add)
      .opFn("SetTo",
            [](IntSO& self, IntSO* var) {
              if (var) self.SetTo(*var);
              else engine::log::error("IntSO \"" + self.assetName() + "\": SetTo was called without a variable");
            })
      .opFn("Value", [](IntSO& self, int v) { self.Value(v); });
  r.asset<BoolSO>("BoolSO").field<bool>("_value", &BoolSO::_value).opFn("Value", [](BoolSO& self, bool v) { self.Value(v); });
  r.asset<Vector3SO>("Vector3SO").field<engine::Vec3>("_value", &Vector3SO::_value).opFn("Value", [](Vector3SO& self, engine::Vec3 v) {
    self.Value(v);
  });
  // An asset cannot point into a scene, so only null reads here; the scene sets it at run time,
  // through Value, from a wired call that names the transform.
  r.asset<TransformSO>("TransformSO")
      .field<engine::Ref<engine::Transform>>("_value", &TransformSO::_value)
      .opFn("Value", [](TransformSO& self, engine::Ref<engine::Transform> v) { self.Value(v); });
  r.asset<LayerMaskSO>("LayerMaskSO").field<LayerMask>("_value", &LayerMaskSO::_value).opFn("Value", [](LayerMaskSO& self, LayerMask v) {
    self.Value(v);
  });
  // No operation is registered for curves, so a wired call cannot replace one by name.
  r.asset<AnimationCurveSO>("AnimationCurveSO").field<engine::Curve>("_value", &AnimationCurveSO::_value);
  r.asset<AnimationCurve3DSO>("AnimationCurve3DSO")
      .field("X", &AnimationCurve3DSO::X)
      .field("Y", &AnimationCurve3DSO::Y)
      .field("Z", &AnimationCurve3DSO::Z);
}

}  // namespace Quellan

namespace engine {

void FieldCodec<Quellan::LayerMask>::read(const Json& j, Quellan::LayerMask& out, LoadContext& ctx) {
  if (j.is_number_unsigned() || j.is_number_integer()) {
    // The sign is tested first: read as unsigned, -1 would turn into a huge number and be reported
    // as too wide.
    if (j.is_number_integer() && j.get<long long>() < 0) ctx.fail("a layer mask is 0 or more, got " + j.dump());
    // Compared in 64 bits, because the cast below would silently cut 4294967296 down to 0.
    if (j.get<unsigned long long>() > 0xffffffffull) ctx.fail("a layer mask has 32 bits, got " + j.dump());
    out.value = static_cast<uint32_t>(j.get<unsigned long long>());
    return;
  }
  if (j.is_array()) {
    // Collected apart from out, which is assigned only after the whole list has been read. [8, 9]
    // gives 256 + 512 = 768, an empty list gives 0, and a repeated layer changes nothing.
    uint32_t bits = 0;
    for (size_t i = 0; i < j.size(); ++i) {
      LoadContext::Step step(ctx, i);
      const Json& layer = j[i];
      // The range check also protects the shift below, which is undefined for negative counts or
      // counts of 32 and more.
      if (!layer.is_number_integer() || layer.get<long long>() < 0 || layer.get<long long>() > 31)
        ctx.fail("expected a layer number 0..31, got " + (layer.is_number() ? layer.dump() : jsonKindName(layer)));
      bits |= uint32_t{1} << layer.get<int>();
    }
    out.value = bits;
    return;
  }
  ctx.fail("expected a layer mask (a number or a list of layer numbers), got " + jsonKindName(j));
}

// The curve format belongs to from_json; its std::invalid_argument becomes a load failure with the
// same text, and other exceptions pass through.
void FieldCodec<Curve>::read(const Json& j, Curve& out, LoadContext& ctx) {
  try {
    from_json(j, out);
  } catch (const std::invalid_argument& e) {
    ctx.fail(e.what());
  }
}

}  // namespace engine
