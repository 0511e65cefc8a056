#pragma once
// Shared set-up of the game UI tests: the game fixture, with text writes read back from the trace
// as the program would write them, and time run on to a given second.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/anim.h"
#include "engine/data/event.h"
#include "engine/physics/physics.h"
#include "engine/platform/log.h"
#include "engine/platform/trace.h"
#include "engine/ui/ui.h"
#include "engine/vcam/vcam.h"
#include "game/core/channels.h"
#include "support/game_fixture.h"

namespace ui_test {

using engine::testing::AssetScope;
using engine::testing::LogCapture;
using engine::testing::RaiseCounter;
using engine::testing::TraceCapture;

class UiFixture : public engine::testing::GameFixture {
 protected:
  struct TextWrite {
    int64_t frame;
    std::string text;
  };
  // The texts written to the object at `path` since the last call, from the trace, with the
  // frame of each write.
  std::vector<TextWrite> textWritesAt(const std::string& path) {
    for (std::string& line : trace_.take()) lines_.push_back(std::move(line));
    std::vector<TextWrite> writes;
    std::vector<std::string> rest;
    for (std::string& line : lines_) {
      const auto j = nlohmann::json::parse(line);
      if (j.value("kind", "") == "text" && j.value("path", "") == path)
        writes.push_back({j.value("frame", int64_t{-1}), j["text"].get<std::string>()});
      else rest.push_back(std::move(line));
    }
    lines_.swap(rest);
    return writes;
  }
  std::vector<std::string> textsAt(const std::string& path) {
    std::vector<std::string> texts;
    for (TextWrite& w : textWritesAt(path)) texts.push_back(std::move(w.text));
    return texts;
  }

  // Runs frames of 1/60 s until `seconds` of real time have passed since the fixture began
  // (or since the last reset).
  void until(double seconds) {
    while (t.world.clock().realTimeExact() < origin_ + seconds - 1e-9) t.frame();
  }
  void resetOrigin() { origin_ = t.world.clock().realTimeExact(); }

  TraceCapture trace_;

 private:
  std::vector<std::string> lines_;
  double origin_ = 0;
};

}  // namespace ui_test
