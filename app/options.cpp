/*
 * Turns the argument list into an Options value, or throws UsageError with a message that names
 * the option at fault. The parser walks the arguments once, and the helpers for numbers and
 * FRAME:FILE pairs check each value as it is read. Conflicts between options are checked only
 * after the walk, so the order they are given in does not matter. The usage text comes from a
 * table of its own, which the parser never reads.
 */
#include "app/options.h"

#include <charconv>
#include <climits>
#include <limits>
#include <sstream>

namespace app {

namespace {

// An empty arg marks an option that takes no value; it must not be null, since its first character
// is tested. A new option needs a row here for the usage text and a branch in parseOptions to
// work.
struct OptionDoc {
  const char* name;
  const char* arg;
  const char* text;
};

// One line each, in the order the README lists them.
const OptionDoc kOptions[] = {
    {"--loop", "main|gloves", "which game loop to play (main by default)"},
    {"--scene", "NAME", "start a named scene instead, such as the renderer's showcase"},
    {"--headless", "", "no window, no sound; a simulated clock (--fps) makes runs repeatable"},
    {"--fps", "N", "frames per second of the simulated clock in headless runs, 1 to 1000 (60)"},
    {"--frames", "N", "stop after N frames"},
    {"--seconds", "S", "stop after S seconds of play"},
    {"--levels", "N", "stop after N finished levels: won, next level saved (NextLevel raised; the glove runner: its win)"},
    {"--seed", "N", "seed of the random generator"},
    {"--prefs", "PATH", "the preferences file"},
    {"--input", "FILE", "scripted touches, JSON lines of t, phase, x, y (and finger), replayed as a person would touch"},
    {"--autoplay", "", "a bot that plays like a person: taps to start, steers, taps through screens"},
    {"--trace", "FILE", "JSON lines, one per event, each with the frame number"},
    {"--dump", "FRAME:FILE", "the scene hierarchy at that frame as JSON (may be given more than once)"},
    {"--screenshot", "FRAME:FILE", "a PNG of that frame, windowed or offscreen (may be given more than once)"},
    {"--check-levels", "FIRST-LAST", "build every level of that range headless and report bad level data (0 and below too: -2-3)"},
    {"--size", "WxH", "window size in pixels (540x960)"},
    {"--show-fps", "", "show the frame-rate overlay of the glove runner"},
    {"--help", "", "this text"},
};

// The whole text must be one number within min and max, both included. from_chars takes no leading
// space or plus sign, and a minus only for signed types, so "-1" for the unsigned seed is "not a
// number" rather than a wrapped value.
template <class T>
T number(const std::string& option, const std::string& text, T min, T max = std::numeric_limits<T>::max()) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  const std::string range = std::to_string(min) + " to " + std::to_string(max);
  // from_chars moves ptr past all the digits even when the value does not fit, so ptr == end tells
  // a number that is too big from one with something after it: for an int, "99999999999" is out of
  // range, while "99999999999x" falls to the next line as not a number.
  if (ec == std::errc::result_out_of_range && ptr == end) throw UsageError(option + ": " + text + " is out of range (" + range + ")");
  if (ec != std::errc() || ptr != end) throw UsageError(option + ": \"" + text + "\" is not a number");
  if (value < min || value > max) throw UsageError(option + ": " + text + " is out of range (" + range + ")");
  return value;
}

// stod reports failure with standard exceptions; they are turned into UsageError here because that
// is the type readCommandLine catches.
double decimal(const std::string& option, const std::string& text) {
  try {
    size_t used = 0;
    const double v = std::stod(text, &used);
    // stod stops at the first character it cannot use, so "2.5s" gives 2.5 with used at 3 of 4 and
    // is refused. Writing the test as !(v > 0) also refuses NaN, which v <= 0 would let through.
    if (used != text.size() || !(v > 0)) throw UsageError(option + ": \"" + text + "\" is not a positive number");
    return v;
  } catch (const std::out_of_range&) {
    throw UsageError(option + ": " + text + " is out of range (a number above 0 that a double holds)");
  } catch (const std::invalid_argument&) {
    throw UsageError(option + ": \"" + text + "\" is not a number");
  }
}

// Splits at the first colon, so the path may hold more of them: "12:a:b.json" is frame 12 and file
// "a:b.json". Both sides must be non-empty.
FrameFile frameFile(const std::string& option, const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
    throw UsageError(option + ": expected FRAME:FILE, got \"" + text + "\"");
  // Frame 0 is the start, before any step: the first frame there is to see is 1.
  return {number<long long>(option, text.substr(0, colon), 1), text.substr(colon + 1)};
}

// A window side: smaller is no game to see, larger than any GL driver's largest framebuffer.
constexpr int kMinSide = 64;
constexpr int kMaxSide = 16384;

}  // namespace

std::string usageText() {
  std::ostringstream out;
  out << "usage: brawn-dash [options]\n\noptions:\n";
  for (const OptionDoc& o : kOptions) {
    std::string head = std::string("  ") + o.name + (o.arg[0] ? std::string(" ") + o.arg : "");
    // Pads the option column to 30 characters so the descriptions line up: "  --loop main|gloves"
    // is 20 long and gets 10 spaces. A head of 30 or more gets two spaces instead, so it never
    // runs into its text.
    if (head.size() < 30) head.resize(30, ' ');
    else head += "  ";
    out << head << o.text << "\n";
  }
  return out.str();
}

// Starts at 1 to pass over the program name. A repeated option overwrites its earlier value,
// except --dump and --screenshot, which add to their lists. --help does not end the walk, so a bad
// option after it still throws.
Options parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    // Moves i onto the value, so the loop's own step then passes over it. The next argument is
    // taken whatever it looks like: "--trace --headless" traces to a file named "--headless". Call
    // it just once for each option.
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
    } else if (opt == "--fps") o.fps = number<int>(opt, value(), kMinFps, kMaxFps);
    else if (opt == "--frames") o.frames = number<long long>(opt, value(), 0);
    else if (opt == "--seconds") o.seconds = decimal(opt, value());
    else if (opt == "--levels") o.levels = number<int>(opt, value(), 1);
    else if (opt == "--seed") o.seed = number<unsigned>(opt, value(), 0);
    else if (opt == "--prefs") {
      o.prefs = value();
      // Empty must not quietly mean the default file: that is the player's real progress.
      if (o.prefs.empty()) throw UsageError("--prefs: the path is empty");
    } else if (opt == "--input") o.input = value();
    else if (opt == "--trace") o.trace = value();
    else if (opt == "--dump") o.dumps.push_back(frameFile(opt, value()));
    else if (opt == "--screenshot") o.screenshots.push_back(frameFile(opt, value()));
    else if (opt == "--check-levels") {
      const std::string v = value();
      // The separator is the first dash after the first character, so "-3--1" is -3 to -1.
      const size_t dash = v.empty() ? std::string::npos : v.find('-', 1);
      // "-2-3" splits at index 2 into -2 and 3. A lone "5" or "-5" has no separator and "5-" has
      // nothing after it, so all three are refused.
      if (dash == std::string::npos || dash + 1 == v.size()) throw UsageError("--check-levels: expected FIRST-LAST, got \"" + v + "\"");
      const int first = number<int>(opt, v.substr(0, dash), INT_MIN);
      const int last = number<int>(opt, v.substr(dash + 1), INT_MIN);
      if (last < first)
        throw UsageError("--check-levels: the range " + v + " is reversed; give the lower level first (" + std::to_string(last) + "-" +
                         std::to_string(first) + ")");
      o.checkLevels = std::make_pair(first, last);
    } else if (opt == "--size") {
      const std::string v = value();
      // "540x960" splits at index 3 into 540 and 960. A missing side, as in "540x", or a third
      // one, as in "540x960x2", is refused by number.
      const size_t x = v.find('x');
      if (x == std::string::npos) throw UsageError("--size: expected WxH, got \"" + v + "\"");
      o.width = number<int>(opt, v.substr(0, x), kMinSide, kMaxSide);
      o.height = number<int>(opt, v.substr(x + 1), kMinSide, kMaxSide);
    } else {
      throw UsageError("unknown option \"" + opt + "\"");
    }
  }
  // Two feeds on one touch screen would fight over the primary finger.
  if (o.autoplay && !o.input.empty()) throw UsageError("--autoplay and --input both drive the touch screen; give one of them");
  if (o.checkLevels) {
    // Pairs each option that only makes sense in play with whether it was given; the first one
    // set, in this order, is the one the error names. The loop is judged by its value, so an
    // explicit "--loop main" still goes with --check-levels. A new option that steers or watches
    // play belongs in this list.
    const std::pair<bool, const char*> playing[] = {{o.autoplay, "--autoplay"},
                                                    {!o.input.empty(), "--input"},
                                                    {o.levels.has_value(), "--levels"},
                                                    {o.frames.has_value(), "--frames"},
                                                    {o.seconds.has_value(), "--seconds"},
                                                    {!o.dumps.empty(), "--dump"},
                                                    {!o.screenshots.empty(), "--screenshot"},
                                                    {!o.scene.empty(), "--scene"},
                                                    {o.loop != "main", "--loop"}};
    for (const auto& [given, name] : playing)
      if (given) throw UsageError(std::string("--check-levels builds the levels without playing them; it does not go with ") + name);
  }
  return o;
}

}  // namespace app
