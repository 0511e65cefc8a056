#pragma once
// Test helpers: capture the log and the trace for the length of a scope, and put them back after.
#include <string>
#include <vector>

#include "engine/platform/log.h"
#include "engine/platform/trace.h"

namespace engine::testing {

struct LogCapture {
  struct Entry {
    log::Level level;
    std::string text;
  };
  std::vector<Entry> entries;

  LogCapture() {
    log::setSink([this](log::Level level, std::string_view text) { entries.push_back({level, std::string(text)}); });
  }
  ~LogCapture() { log::setSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
};

struct TraceCapture {
  TraceCapture() { trace::captureToMemory(); }
  ~TraceCapture() {
    trace::close();
    trace::takeCaptured();
    trace::setFrame(0);
  }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  std::vector<std::string> take() { return trace::takeCaptured(); }
};

}  // namespace engine::testing
