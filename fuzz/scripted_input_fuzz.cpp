// Scripted touches (--input) as a hand-written or damaged file may hold them. A bad script must
// stop with an InputScriptError naming the file and a line of it; a good one must keep every
// promise the reader makes about what it hands the player.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/input/scripted_input.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "scripted input fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  engine::InputScript script;
  try {
    script = engine::ScriptedInput::parse(text, "fuzz.jsonl");
  } catch (const engine::InputScriptError& e) {
    check(e.file() == "fuzz.jsonl" && e.line() > 0 && !e.problem().empty(), "an error that names no line or no problem");
    return 0;
  }
  double previous = 0;
  int previousLine = 0;
  for (const engine::ScriptedTouch& t : script.touches) {
    check(t.time >= previous, "a touch earlier than the one before");
    check(t.line > previousLine, "touches out of file order");
    check(t.finger >= 0, "a negative finger");
    check(std::isfinite(t.position.x) && std::isfinite(t.position.y), "a position that is not a number of pixels");
    previous = t.time;
    previousLine = t.line;
  }
  return 0;
}
