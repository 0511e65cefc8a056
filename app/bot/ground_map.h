#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/physics/physics_world.h"
#include "engine/scene/world.h"

namespace engine {
class SceneObject;
}

namespace app::bot {

// Where the track has floor, probed with rays from above and remembered per cell for the level.
// A plan asks about thousands of cells, so the cells of the track's width sit in dense rows along
// z; a cell outside them (far to the side, or behind where the rows begin) goes to a map.
class GroundMap {
 public:
  enum class Cell : uint8_t { Floor, Hole, Raised };

  void reset() {
    rows_.clear();
    spill_.clear();
    placed_ = false;
    physics_ = nullptr;
  }
  void setReference(float y) { refY_ = y; }

  Cell at(engine::World& world, float x, float z, float distanceAhead) {
    const Sample& s = cell(world, cellIndex(x / kCellX), cellIndex(z / kCellZ));
    if (!s.hit) return Cell::Hole;
    // Ramps ahead may rise a little; a drop of more than a step is off the track.
    if (s.y < refY_ - 1.0f) return Cell::Hole;
    if (s.y > refY_ + 0.5f + 0.35f * distanceAhead || s.normalY < 0.6f) return Cell::Raised;
    return Cell::Floor;
  }

  // The floor height under a point, or NaN; used to follow the track's height under the player.
  float heightAt(engine::World& world, float x, float z) {
    const Sample s = probe(world, x, z);
    return s.hit ? s.y : std::numeric_limits<float>::quiet_NaN();
  }

 private:
  static constexpr float kCellX = 0.25f;
  static constexpr float kCellZ = 0.5f;
  // Cells -32..31 across: eight units to either side of the track's middle.
  static constexpr int64_t kRowFirst = -32;
  static constexpr int64_t kRowCells = 64;
  // Rows start a little behind the first cell asked about and reach far past any level's end.
  static constexpr int64_t kRowsBehind = 8;
  static constexpr int64_t kMostRows = 4096;

  struct Sample {
    bool hit = false;
    float y = 0;
    float normalY = 0;
  };
  struct Row {
    std::array<Sample, kRowCells> cells;
    uint64_t known = 0;
  };

  // floor() for the cell coordinates of a point on the track, without the library call.
  static int64_t cellIndex(float v) {
    const auto i = static_cast<int64_t>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
  }

  const Sample& cell(engine::World& world, int64_t ix, int64_t iz) {
    if (!placed_) {
      rowsFrom_ = iz - kRowsBehind;
      placed_ = true;
    }
    const auto col = static_cast<uint64_t>(ix - kRowFirst), row = static_cast<uint64_t>(iz - rowsFrom_);
    if (col < kRowCells && row < kMostRows) {
      if (row < rows_.size())
        if (const Row& r = rows_[row]; (r.known >> col) & 1) return r.cells[col];
      return learnCell(world, ix, iz, col, row);
    }
    return spilled(world, ix, iz);
  }

  // A cell outside the rows.
  [[gnu::noinline]] const Sample& spilled(engine::World& world, int64_t ix, int64_t iz);
  // A cell of the rows met for the first time.
  [[gnu::noinline]] const Sample& learnCell(engine::World& world, int64_t ix, int64_t iz, uint64_t col, uint64_t row);

  static float centre(int64_t i, float size) { return (static_cast<float>(i) + 0.5f) * size; }

  Sample probe(engine::World& world, float x, float z);
  // The player or an enemy at or above the object: one walk up for both.
  static bool onACharacter(const engine::SceneObject& o);

  std::vector<Row> rows_;
  int64_t rowsFrom_ = 0;
  bool placed_ = false;
  std::unordered_map<int64_t, Sample> spill_;
  engine::PhysicsWorld* physics_ = nullptr;
  float refY_ = 0;
};

}  // namespace app::bot
