#include "app/options.h"

#include <charconv>
#include <cstring>
#include <sstream>

namespace app {

namespace {

struct OptionDoc {
  const char* name;
  const char* arg;
  const char* text;
  bool built;
};

// One line each, in the order the README lists them.
const OptionDoc kOptions[] = {
    {"--loop", "main|gloves", "which game loop to play (main by default)", true},
    {"--scene", "NAME", "start a named scene instead, such as the renderer's showcase", true},
    {"--headless", "", "no window, no sound; a simulated clock (--fps) makes runs repeatable", true},
    {"--fps", "N", "frames per second of the simulated clock in headless runs (60)", true},
    {"--frames", "N", "stop after N frames", true},
    {"--seconds", "S", "stop after S seconds of play", true},
    {"--levels", "N", "stop after N finished levels: won, next level saved (NextLevel raised; the glove runner: its win)", true},
    {"--seed", "N", "seed of the random generator", true},
    {"--prefs", "PATH", "the preferences file", true},
    {"--input", "FILE", "scripted touches (time, phase, x, y), replayed as a person would touch", true},
    {"--autoplay", "", "a bot that plays like a person: taps to start, steers, taps through screens", true},
    {"--trace", "FILE", "JSON lines, one per event, each with the frame number", true},
    {"--dump", "FRAME:FILE", "the scene hierarchy at that frame as JSON", true},
    {"--screenshot", "FRAME:FILE", "a PNG of that frame (windowed, or offscreen without a display)", true},
    {"--check-levels", "FIRST-LAST", "build every level of that range headless and report bad level data", true},
    {"--size", "WxH", "window size in pixels (540x960)", true},
    {"--show-fps", "", "show the frame-rate overlay of the glove runner", true},
    {"--help", "", "this text", true},
};

template <class T>
T number(const std::string& option, const std::string& text, T min) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) throw UsageError(option + ": \"" + text + "\" is not a number");
  if (value < min) throw UsageError(option + ": " + text + " is too small");
  return value;
}

double decimal(const std::string& option, const std::string& text) {
  try {
    size_t used = 0;
    const double v = std::stod(text, &used);
    if (used != text.size() || !(v > 0)) throw UsageError(option + ": \"" + text + "\" is not a positive number");
    return v;
  } catch (const std::logic_error&) {
    throw UsageError(option + ": \"" + text + "\" is not a number");
  }
}

FrameFile frameFile(const std::string& option, const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
    throw UsageError(option + ": expected FRAME:FILE, got \"" + text + "\"");
  return {number<long long>(option, text.substr(0, colon), 0), text.substr(colon + 1)};
}

}  // namespace

std::string notBuiltYet(const Options& o) {
  auto built = [](const char* name) {
    for (const OptionDoc& d : kOptions)
      if (std::strcmp(d.name, name) == 0) return d.built;
    return true;
  };
  if (o.loop != "main" && !built("--loop")) return "--loop " + o.loop;
  if (!o.scene.empty() && !built("--scene")) return "--scene";
  if (o.levels && !built("--levels")) return "--levels";
  if (!o.input.empty() && !built("--input")) return "--input";
  if (o.autoplay && !built("--autoplay")) return "--autoplay";
  if (o.screenshot && !built("--screenshot")) return "--screenshot";
  if (o.checkLevels && !built("--check-levels")) return "--check-levels";
  if (o.showFps && !built("--show-fps")) return "--show-fps";
  return "";
}

std::string usageText() {
  std::ostringstream out;
  out << "usage: brawn-dash [options]\n\noptions:\n";
  for (const OptionDoc& o : kOptions) {
    std::string head = std::string("  ") + o.name + (o.arg[0] ? std::string(" ") + o.arg : "");
    if (head.size() < 30) head.resize(30, ' ');
    else head += "  ";
    out << head << o.text << (o.built ? "" : " (not built yet)") << "\n";
  }
  return out.str();
}

Options parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError(opt + " needs a value");
      return argv[++i];
    };
    if (opt == "--help" || opt == "-h") o.help = true;
    else if (opt == "--headless") o.headless = true;
    else if (opt == "--autoplay") o.autoplay = true;
    else if (opt == "--show-fps") o.showFps = true;
    else if (opt == "--loop") {
      o.loop = value();
      if (o.loop != "main" && o.loop != "gloves") throw UsageError("--loop: expected main or gloves, got \"" + o.loop + "\"");
    } else if (opt == "--scene") {
      o.scene = value();
      if (o.scene.empty() || o.scene.find('/') != std::string::npos || o.scene.find("..") != std::string::npos)
        throw UsageError("--scene: \"" + o.scene + "\" is not a scene name");
    } else if (opt == "--fps") o.fps = number<int>(opt, value(), 1);
    else if (opt == "--frames") o.frames = number<long long>(opt, value(), 0);
    else if (opt == "--seconds") o.seconds = decimal(opt, value());
    else if (opt == "--levels") o.levels = number<int>(opt, value(), 1);
    else if (opt == "--seed") o.seed = number<unsigned>(opt, value(), 0);
    else if (opt == "--prefs") {
      o.prefs = value();
      // Empty must not quietly mean the default file: that is the player's real progress.
      if (o.prefs.empty()) throw UsageError("--prefs: the path is empty");
    }
    else if (opt == "--input") o.input = value();
    else if (opt == "--trace") o.trace = value();
    else if (opt == "--dump") o.dump = frameFile(opt, value());
    else if (opt == "--screenshot") o.screenshot = frameFile(opt, value());
    else if (opt == "--check-levels") {
      const std::string v = value();
      const size_t dash = v.find('-');
      if (dash == std::string::npos) throw UsageError("--check-levels: expected FIRST-LAST, got \"" + v + "\"");
      const int first = number<int>(opt, v.substr(0, dash), 1);
      const int last = number<int>(opt, v.substr(dash + 1), first);
      o.checkLevels = std::make_pair(first, last);
    } else if (opt == "--size") {
      const std::string v = value();
      const size_t x = v.find('x');
      if (x == std::string::npos) throw UsageError("--size: expected WxH, got \"" + v + "\"");
      o.width = number<int>(opt, v.substr(0, x), 64);
      o.height = number<int>(opt, v.substr(x + 1), 64);
    } else {
      throw UsageError("unknown option \"" + opt + "\"");
    }
  }
  // Two feeds on one touch screen would fight over the primary finger.
  if (o.autoplay && !o.input.empty()) throw UsageError("--autoplay and --input both drive the touch screen; give one of them");
  if (o.checkLevels) {
    const std::pair<bool, const char*> playing[] = {
        {o.autoplay, "--autoplay"}, {!o.input.empty(), "--input"}, {o.levels.has_value(), "--levels"},
        {o.frames.has_value(), "--frames"}, {o.seconds.has_value(), "--seconds"}, {o.dump.has_value(), "--dump"},
        {o.screenshot.has_value(), "--screenshot"}, {!o.scene.empty(), "--scene"}, {o.loop != "main", "--loop"}};
    for (const auto& [given, name] : playing)
      if (given) throw UsageError(std::string("--check-levels builds the levels without playing them; it does not go with ") + name);
  }
  return o;
}

}  // namespace app
