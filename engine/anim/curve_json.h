#pragma once

// Curves in content files:
//
//   {"keys": [[time, value, inTangent, outTangent], ...]}
//
// A key may also be written as {"time": t, "value": v, "in": a, "out": b}, where "in" and "out"
// default to 0. JSON has no infinity, so a step tangent is written as the string "inf" or "-inf";
// without that a saved step would come back as null and the file could not be read again.
//
// Reading throws std::invalid_argument naming the key (counted from 0) and what is wrong with it,
// and leaves the target curve as it was.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/curve.h"
#include "engine/platform/float_text.h"

namespace engine {
namespace curve_json_detail {

[[noreturn]] inline void fail(std::size_t key, const std::string& what) {
  throw std::invalid_argument("curve key " + std::to_string(key) + ": " + what);
}

inline float readNumber(const nlohmann::json& j, std::size_t key, const char* name, bool tangent) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  if (tangent && j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "inf") return kInf;
    if (s == "-inf") return -kInf;
  }
  if (!j.is_number()) {
    fail(key, std::string(name) + (tangent ? " must be a number, \"inf\" or \"-inf\"" : " must be a number"));
  }
  const double d = j.get<double>();
  if (tangent && std::isinf(d)) return d > 0 ? kInf : -kInf;
  // Converting a double beyond float range is undefined, and such a time or value is a typo.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
    fail(key, std::string(name) + " is out of range");
  }
  return static_cast<float>(d);
}

// The float's shortest text read back as a double, so that 0.1f is written as 0.1 and not as the
// 0.10000000149011612 that widening gives; it still reads back as the same float.
inline nlohmann::json writeNumber(float f) {
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  char buf[32];
  const char* end = float_text::shortest(buf, buf + sizeof buf, f);
  double d = 0;
  float_text::read(buf, end, d);
  return d;
}

inline Keyframe readKey(const nlohmann::json& j, std::size_t key) {
  Keyframe k;
  if (j.is_array()) {
    if (j.size() != 4) fail(key, "expected 4 numbers [time, value, in, out], got " + std::to_string(j.size()));
    k.time = readNumber(j[0], key, "time", false);
    k.value = readNumber(j[1], key, "value", false);
    k.inTangent = readNumber(j[2], key, "in tangent", true);
    k.outTangent = readNumber(j[3], key, "out tangent", true);
    return k;
  }
  if (!j.is_object()) fail(key, "expected [time, value, in, out] or {\"time\", \"value\", \"in\", \"out\"}");
  // A misspelt field would otherwise read silently as a zero tangent.
  for (const auto& item : j.items()) {
    const std::string& name = item.key();
    if (name != "time" && name != "value" && name != "in" && name != "out") {
      fail(key, "unknown field \"" + name + "\" (expected time, value, in, out)");
    }
  }
  if (!j.contains("time")) fail(key, "missing \"time\"");
  if (!j.contains("value")) fail(key, "missing \"value\"");
  k.time = readNumber(j["time"], key, "time", false);
  k.value = readNumber(j["value"], key, "value", false);
  if (j.contains("in")) k.inTangent = readNumber(j["in"], key, "in tangent", true);
  if (j.contains("out")) k.outTangent = readNumber(j["out"], key, "out tangent", true);
  return k;
}

}  // namespace curve_json_detail

inline void to_json(nlohmann::json& j, const Curve& curve) {
  using curve_json_detail::writeNumber;
  nlohmann::json keys = nlohmann::json::array();
  for (const Keyframe& k : curve.keys()) {
    keys.push_back({writeNumber(k.time), writeNumber(k.value), writeNumber(k.inTangent), writeNumber(k.outTangent)});
  }
  j = nlohmann::json{{"keys", std::move(keys)}};
}

inline void from_json(const nlohmann::json& j, Curve& curve) {
  if (!j.is_object() || !j.contains("keys") || !j["keys"].is_array()) {
    throw std::invalid_argument("curve: expected an object with a \"keys\" array");
  }
  const nlohmann::json& keys = j["keys"];
  std::vector<Keyframe> read;
  read.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) read.push_back(curve_json_detail::readKey(keys[i], i));
  curve = Curve(std::move(read));
}

}  // namespace engine
