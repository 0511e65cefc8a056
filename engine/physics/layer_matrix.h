#pragma once
// Which layers collide with which: a symmetric 32×32 bit matrix, and the layers' names.
//
// The content file (content/physics.json) lists names and the pairs that do NOT collide; every
// pair it does not name collides, so an empty file means everything touches everything:
//   {"layerNames": {"0": "Default", "7": "Bot"},
//    "ignore": [[3, 7], ["Bot", "Bot"]]}
// A pair may name layers by number or by name.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

inline constexpr int kLayerCount = 32;
inline constexpr uint32_t kAllLayers = 0xffffffffu;

class LayerMatrix {
 public:
  LayerMatrix();

  bool collides(int a, int b) const { return (rows_[a] >> b) & 1u; }
  void setCollides(int a, int b, bool collide);
  // Bit n set: this layer collides with layer n.
  uint32_t row(int layer) const { return rows_[layer]; }

  const std::string& name(int layer) const { return names_[layer]; }
  void setName(int layer, std::string name) { names_[layer] = std::move(name); }
  // The layer with this name, or -1.
  int layerOf(std::string_view name) const;

  // Reads the format above; a problem throws a ContentError naming `file` and the JSON path.
  static LayerMatrix fromJson(const nlohmann::json& j, const std::string& file);
  nlohmann::json toJson() const;

 private:
  std::array<uint32_t, kLayerCount> rows_;
  std::array<std::string, kLayerCount> names_;
};

}  // namespace engine
