/*
 * Turns script text into checked finger events, then plays them into the touch screen as time
 * passes. load hands a file's text to parse, which checks each event line alone through readLine
 * and then against the fingers already down. play stores the finished script and notes the start
 * time; after that the touch screen calls feed at the start of its input stage, and next_ moves
 * forward through the events. Playback relies on event times never decreasing, which parse
 * enforces.
 */
#include "engine/input/scripted_input.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

using Json = nlohmann::json;

// Clock readings within this of an event's time count as reached: 30 frames of 1/60 s add up to a
// hair under 0.5.
constexpr double kTimeSlack = 1e-9;

struct LineReader {
  const std::string& file;
  int line;
  [[noreturn]] void fail(const std::string& problem) const { throw InputScriptError(file, line, problem); }
};

// The contains test must come first, as operator[] on a const Json may not be given a missing key.
// The finite test follows the narrowing: 1e39 is a good double but too big for a float.
float readCoordinate(const Json& j, const char* key, const LineReader& at) {
  if (!j.contains(key)) at.fail(std::string("\"") + key + "\" is missing");
  const Json& v = j[key];
  if (!v.is_number()) at.fail(std::string("\"") + key + "\" must be a number of pixels, got " + v.dump());
  const float f = v.get<float>();
  if (!std::isfinite(f)) at.fail(std::string("\"") + key + "\" is out of range: " + v.dump());
  return f;
}

ScriptedTouch readLine(std::string_view text, const LineReader& at, double previousTime) {
  Json j;
  try {
    j = Json::parse(text);
  } catch (const Json::parse_error& e) {
    std::string what = e.what();
    if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
    at.fail("not a JSON object: " + what);
  } catch (const Json::out_of_range& e) {
    // A number beyond a double (1e400) is good syntax that the parser refuses with another kind
    // of error.
    const std::string what = e.what();
    at.fail("a number out of range: " + what.substr(what.find("] ") + 2));
  }
  if (!j.is_object()) at.fail("expected one JSON object {\"t\": ..., \"phase\": ..., \"x\": ..., \"y\": ...}, got " + j.dump());
  // Refusing unknown keys keeps a misspelt "finger" from quietly leaving the event on finger 0.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    if (k != "t" && k != "phase" && k != "x" && k != "y" && k != "finger")
      at.fail("unknown key \"" + k + "\" (the keys are t, phase, x, y, finger)");
  }

  ScriptedTouch touch;
  touch.line = at.line;
  if (!j.contains("t")) at.fail("\"t\" is missing");
  if (!j["t"].is_number()) at.fail("\"t\" must be a number of seconds, got " + j["t"].dump());
  touch.time = j["t"].get<double>();
  if (!(touch.time >= 0)) at.fail("\"t\" must not be negative, got " + j["t"].dump());
  if (touch.time < previousTime) at.fail("\"t\" goes back in time: " + j["t"].dump() + " after " + Json(previousTime).dump());

  if (!j.contains("phase")) at.fail("\"phase\" is missing");
  const Json& p = j["phase"];
  const std::string phase = p.is_string() ? p.get<std::string>() : std::string();
  if (phase == "began") touch.phase = TouchPhase::Began;
  else if (phase == "moved") touch.phase = TouchPhase::Moved;
  else if (phase == "ended") touch.phase = TouchPhase::Ended;
  else if (phase == "canceled" || phase == "cancelled") touch.phase = TouchPhase::Canceled;
  else at.fail("\"phase\" must be one of began, moved, ended, canceled; got " + p.dump());

  if (j.contains("finger")) {
    const Json& f = j["finger"];
    // The parser stores whole numbers without a minus sign as unsigned, so the upper limit is
    // tested there: 9223372036854775808 is one more than FingerId holds. Refusing negatives also
    // keeps scripts off kMouseFinger.
    if (!f.is_number_integer() || (f.is_number_unsigned() && f.get<uint64_t>() > uint64_t(std::numeric_limits<FingerId>::max())) ||
        (!f.is_number_unsigned() && f.get<int64_t>() < 0))
      at.fail("\"finger\" must be a whole number from 0 up, got " + f.dump());
    touch.finger = f.get<FingerId>();
  }

  // A cancel may leave out its position, which feed never passes on, but giving just one of x and
  // y is an error.
  if (touch.phase != TouchPhase::Canceled || j.contains("x") || j.contains("y")) {
    touch.position.x = readCoordinate(j, "x", at);
    touch.position.y = readCoordinate(j, "y", at);
  }
  return touch;
}

}  // namespace

ScriptedInput::ScriptedInput(World& world) : world_(world) {
  TouchScreen::of(world).addFeeder(*this);
  hooked_ = true;
}

ScriptedInput& ScriptedInput::of(World& world) {
  if (auto* s = world.service<ScriptedInput>()) return *s;
  return world.addService<ScriptedInput>(world);
}

InputScript ScriptedInput::parse(std::string_view text, const std::string& shownName) {
  InputScript script;
  script.file = shownName;
  // Which fingers are down, and since which line, so a finger that lifts twice is caught here
  // rather than silently ignored by the device.
  std::vector<std::pair<FingerId, int>> down;
  double previousTime = 0;
  int lineNo = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    // The last line may lack a newline; min then turns npos into the end of the text.
    const size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Counted before blank and comment lines are skipped, so messages match the file's own
    // numbering.
    ++lineNo;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos || line[first] == '#') {
      if (end == text.size()) break;
      continue;
    }
    const LineReader at{shownName, lineNo};
    ScriptedTouch touch = readLine(line, at, previousTime);
    previousTime = touch.time;
    auto it = std::find_if(down.begin(), down.end(), [&](const auto& d) { return d.first == touch.finger; });
    if (touch.phase == TouchPhase::Began) {
      if (it != down.end())
        at.fail("finger " + std::to_string(touch.finger) + " is already down (since line " + std::to_string(it->second) + ")");
      down.emplace_back(touch.finger, lineNo);
    } else {
      if (it == down.end())
        at.fail("finger " + std::to_string(touch.finger) + " is not down, so it cannot be " + touchPhaseName(touch.phase) +
                " (a finger begins first)");
      // A move keeps the finger in the list; a lift or cancel removes it, so the same id may begin
      // again later.
      if (touch.phase != TouchPhase::Moved) down.erase(it);
    }
    script.touches.push_back(touch);
    if (end == text.size()) break;
  }
  return script;
}

InputScript ScriptedInput::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputScriptError(path, 0, "cannot open the file");
  std::stringstream buf;
  buf << in.rdbuf();
  if (in.bad()) throw InputScriptError(path, 0, "cannot read the file");
  return parse(buf.str(), path);
}

double ScriptedInput::now() const {
  const Clock& c = world_.clock();
  return base_ == TimeBase::Real ? c.realTimeExact() : c.gameTimeExact();
}

void ScriptedInput::play(InputScript script, TimeBase base) {
  script_ = std::move(script);
  base_ = base;
  // Must follow the change of base_, since now() picks its clock by it. Started at 10.0, an event
  // with t 0.5 is due at 10.5.
  start_ = now();
  next_ = 0;
}

// Ends playback by skipping the rest, so played() then gives the full count. No finger is lifted.
void ScriptedInput::stop() { next_ = script_.touches.size(); }

void ScriptedInput::feed(TouchScreen& device) {
  const double t = now() - start_ + kTimeSlack;
  // Catches up after a long frame: with events at 0.5, 0.55 and 0.6, a frame at 0.62 feeds all
  // three. The device only queues them here and applies them once its feeders have run.
  while (next_ < script_.touches.size() && script_.touches[next_].time <= t) {
    const ScriptedTouch& s = script_.touches[next_++];
    switch (s.phase) {
      case TouchPhase::Began: device.fingerDown(s.finger, s.position.x, s.position.y); break;
      case TouchPhase::Moved: device.fingerMove(s.finger, s.position.x, s.position.y); break;
      case TouchPhase::Ended: device.fingerUp(s.finger, s.position.x, s.position.y); break;
      default: device.fingerCancel(s.finger); break;
    }
  }
}

void ScriptedInput::shutdown() {
  if (!hooked_) return;
  hooked_ = false;
  // The device keeps a plain pointer to this feeder, so it must be removed. The lookup avoids
  // TouchScreen::of, which would add a new device if none were left.
  if (auto* device = world_.service<TouchScreen>()) device->removeFeeder(*this);
}

}  // namespace engine
