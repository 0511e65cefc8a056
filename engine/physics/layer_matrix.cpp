/*
 * Keeps the table of which layers collide, and converts it from and to JSON. A new matrix lets
 * everything collide; fromJson() starts from one, reads the names, then clears the listed pairs
 * through setCollides(). Any problem it detects throws a ContentError, so a partly read matrix is
 * not returned. toJson() writes the non-colliding pairs back as numbers, even where the source
 * used names.
 */
#include "engine/physics/layer_matrix.h"

#include <nlohmann/json.hpp>

#include "engine/data/content_error.h"

namespace engine {

LayerMatrix::LayerMatrix() {
  rows_.fill(kAllLayers);
  // fromJson() starts with this name too, so a file that calls layer 5 "Default" without renaming
  // layer 0 is rejected as a duplicate.
  names_[0] = "Default";
}

// Writes both rows so that collides(a, b) and collides(b, a) agree. Both layers must be in 0..31,
// as nothing here checks them.
void LayerMatrix::setCollides(int a, int b, bool collide) {
  if (collide) {
    rows_[a] |= 1u << b;
    rows_[b] |= 1u << a;
  } else {
    rows_[a] &= ~(1u << b);
    rows_[b] &= ~(1u << a);
  }
}

int LayerMatrix::layerOf(std::string_view name) const {
  // Unnamed layers are skipped, so an empty name gives -1 rather than the first unnamed layer.
  for (int i = 0; i < kLayerCount; ++i)
    if (!names_[i].empty() && names_[i] == name) return i;
  return -1;
}

namespace {
int parseIndex(const std::string& s) {
  // Two digits at most keep v within 99, so it cannot overflow; "31" gives 31 and "32" gives -1.
  if (s.empty() || s.size() > 2) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v < kLayerCount ? v : -1;
}
}  // namespace

LayerMatrix LayerMatrix::fromJson(const nlohmann::json& j, const std::string& file) {
  // Throws on every call, so the code after a failed check can rely on what was checked.
  auto fail = [&](const std::string& path, const std::string& problem) -> void { throw ContentError(file, path, problem); };
  if (!j.is_object()) fail("", "expected an object with \"layerNames\" and \"ignore\"");
  LayerMatrix m;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "layerNames" && it.key() != "ignore") fail("/" + it.key(), "unknown key (expected \"layerNames\" or \"ignore\")");

  // Names are read before the pairs because a pair may refer to a layer by name.
  if (j.contains("layerNames")) {
    const auto& names = j["layerNames"];
    if (!names.is_object()) fail("/layerNames", "expected an object from layer number to name");
    for (auto it = names.begin(); it != names.end(); ++it) {
      const std::string path = "/layerNames/" + it.key();
      const int layer = parseIndex(it.key());
      if (layer < 0) fail(path, "\"" + it.key() + "\" is not a layer number in 0..31");
      if (!it.value().is_string()) fail(path, "expected a name");
      m.names_[layer] = it.value().get<std::string>();
    }
    // Runs once all names are in, so that a name used in a pair can mean only one layer.
    for (int a = 0; a < kLayerCount; ++a)
      for (int b = a + 1; b < kLayerCount; ++b)
        if (!m.names_[a].empty() && m.names_[a] == m.names_[b])
          fail("/layerNames/" + std::to_string(b), "the name \"" + m.names_[b] + "\" is already layer " + std::to_string(a));
  }

  if (j.contains("ignore")) {
    const auto& ignore = j["ignore"];
    if (!ignore.is_array()) fail("/ignore", "expected a list of layer pairs");
    for (size_t i = 0; i < ignore.size(); ++i) {
      const std::string path = "/ignore/" + std::to_string(i);
      const auto& pair = ignore[i];
      if (!pair.is_array() || pair.size() != 2) fail(path, "expected a pair of layers, such as [3, 7]");
      int layers[2];
      for (size_t k = 0; k < 2; ++k) {
        const auto& v = pair[k];
        const std::string at = path + "/" + std::to_string(k);
        if (v.is_number_integer()) {
          // The range is checked in 64 bits before narrowing; 4294967299 cast straight to a 32-bit
          // int would pass as layer 3.
          const auto n = v.get<int64_t>();
          if (n < 0 || n >= kLayerCount) fail(at, "layer " + std::to_string(n) + " is not in 0..31");
          layers[k] = static_cast<int>(n);
        } else if (v.is_string()) {
          layers[k] = m.layerOf(v.get<std::string>());
          if (layers[k] < 0) fail(at, "no layer named \"" + v.get<std::string>() + "\"");
        } else {
          fail(at, "expected a layer number or name");
        }
      }
      // [3, 7] clears bit 7 of row 3 and bit 3 of row 7; a layer paired with itself clears one
      // bit.
      m.setCollides(layers[0], layers[1], false);
    }
  }
  return m;
}

nlohmann::json LayerMatrix::toJson() const {
  nlohmann::json names = nlohmann::json::object();
  for (int i = 0; i < kLayerCount; ++i)
    if (!names_[i].empty()) names[std::to_string(i)] = names_[i];
  nlohmann::json ignore = nlohmann::json::array();
  // Starting b at a writes each symmetric pair once and still includes a layer that ignores
  // itself.
  for (int a = 0; a < kLayerCount; ++a)
    for (int b = a; b < kLayerCount; ++b)
      if (!collides(a, b)) ignore.push_back({a, b});
  return {{"layerNames", names}, {"ignore", ignore}};
}

}  // namespace engine
