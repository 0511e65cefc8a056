#pragma once
// Logging. Messages go to one sink: stderr unless a test or tool installs its own. Warnings and
// errors are also trace lines ({"kind":"log","level":"error","text":...}) when tracing is on, so a
// scenario test sees every problem a run reported; info stays out of the trace to keep it about
// the game.
#include <functional>
#include <string_view>

namespace engine::log {

enum class Level { Info, Warning, Error };

// "info", "warning", "error": the spelling the trace uses.
std::string_view levelName(Level level);

void write(Level level, std::string_view text);
inline void info(std::string_view text) { write(Level::Info, text); }
inline void warning(std::string_view text) { write(Level::Warning, text); }
inline void error(std::string_view text) { write(Level::Error, text); }

// An empty sink means stderr: "error: text", "warning: text", or the bare text for info.
// Set it while nothing else is logging (at start-up, or in a test's set-up and tear-down); writes
// from several threads are fine, replacing the sink under them is not.
using Sink = std::function<void(Level, std::string_view)>;
void setSink(Sink sink);

}  // namespace engine::log
