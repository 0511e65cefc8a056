#include "engine/platform/log.h"

#include <cstdio>

#include "engine/platform/trace.h"

namespace engine::log {

namespace {
Sink& sink() {
  // Never destroyed, so logging from another static's destructor stays safe.
  static Sink* s = new Sink;
  return *s;
}
}  // namespace

std::string_view levelName(Level level) {
  switch (level) {
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  return "error";
}

void write(Level level, std::string_view text) {
  if (level != Level::Info) {
    trace::Line("log").add("level", levelName(level)).add("text", text);
  }
  if (const Sink& s = sink()) {
    s(level, text);
    return;
  }
  // One fprintf per message, so lines from different threads do not interleave.
  const char* prefix = level == Level::Error ? "error: " : level == Level::Warning ? "warning: " : "";
  std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
}

void setSink(Sink s) { sink() = std::move(s); }

}  // namespace engine::log
