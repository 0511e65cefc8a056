#pragma once
// How the core's own value types read from content files.
//
//   layer masks:  256  or  [8, 9]    (a number, or a list of layer numbers 0..31)
//   curves:       {"keys": [[time, value, inTangent, outTangent], ...]}   (see curve_json.h)
#include "engine/anim/curve.h"
#include "engine/data/field_codec.h"
#include "game/core/variables.h"

namespace engine {

template <>
struct FieldCodec<Quellan::LayerMask> {
  static const char* typeName() { return "layer mask"; }
  static void read(const Json& j, Quellan::LayerMask& out, LoadContext& ctx);
};

template <>
struct FieldCodec<Curve> {
  static const char* typeName() { return "curve"; }
  static void read(const Json& j, Curve& out, LoadContext& ctx);
};

}  // namespace engine
