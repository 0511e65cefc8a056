#pragma once
// Small helpers shared by the core tests: a registry filled once, a trace capture that always
// closes, and a recorder whose methods can be bound as delegates.
#include <string>
#include <vector>

#include "engine/data/content.h"
#include "engine/data/registry.h"
#include "engine/platform/log.h"
#include "engine/platform/trace.h"
#include "game/core/register.h"

namespace coretest {

inline void registerTypes() {
  engine::content::registerEngineTypes(engine::TypeRegistry::global());
  game::registerCoreTypes(engine::TypeRegistry::global());
}

class TraceCapture {
 public:
  TraceCapture() {
    engine::trace::captureToMemory();
    engine::trace::takeCaptured();
  }
  ~TraceCapture() {
    engine::trace::close();
    engine::trace::takeCaptured();
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  std::vector<std::string> take() { return engine::trace::takeCaptured(); }
};

// Collects error messages instead of printing them.
class LogCapture {
 public:
  LogCapture() {
    engine::log::setSink([this](engine::log::Level level, std::string_view text) {
      if (level == engine::log::Level::Error) errors.emplace_back(text);
    });
  }
  ~LogCapture() { engine::log::setSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> errors;
};

}  // namespace coretest
