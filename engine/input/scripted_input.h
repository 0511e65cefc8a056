#pragma once
// Scripted touches (`--input FILE`): a recorded or hand-written list of finger events, replayed
// through the touch screen's own feed, so a scripted run goes down exactly the path a finger does.
//
// The file is JSON lines, one touch event per line; blank lines and lines starting with '#' are
// skipped:
//
//   # a drag to the right, then a tap
//   {"t": 0.5,  "phase": "began", "x": 270, "y": 300}
//   {"t": 0.55, "phase": "moved", "x": 300, "y": 300}
//   {"t": 0.6,  "phase": "ended", "x": 330, "y": 300}
//   {"t": 1.0,  "phase": "began", "x": 270, "y": 480, "finger": 1}
//   {"t": 1.05, "phase": "ended", "x": 270, "y": 480, "finger": 1}
//
//   t       seconds since playback started (the program starts it before its first frame);
//           never less than the line before
//   phase   "began", "moved", "ended", or "canceled" (also spelt "cancelled")
//   x, y    pixels from the bottom-left of the screen; optional for "canceled"
//   finger  a finger id, an integer >= 0, default 0
//
// Each finger must go down before it moves or lifts, and lift before it goes down again. An event
// is fed at the first frame whose time has reached its t, so several can land in one frame, in
// file order, as they would from a quick finger.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/touch_screen.h"

namespace engine {

struct ScriptedTouch {
  double time = 0;
  TouchPhase phase = TouchPhase::Began;  // Began, Moved, Ended or Canceled
  FingerId finger = 0;
  Vec2 position{0.0f};
  int line = 0;
};

struct InputScript {
  std::string file;
  std::vector<ScriptedTouch> touches;
};

// "input.jsonl:3: phase must be one of began, moved, ended, canceled; got \"press\"".
class InputScriptError : public std::runtime_error {
 public:
  InputScriptError(const std::string& file, int line, const std::string& problem)
      : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + problem),
        file_(file),
        line_(line),
        problem_(problem) {}
  const std::string& file() const { return file_; }
  int line() const { return line_; }  // 0 when the problem is the file itself
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  int line_;
  std::string problem_;
};

class ScriptedInput final : public EngineService, public TouchScreen::Feeder {
 public:
  // Whose seconds a script's times count. Real by default: a person's finger does not slow down
  // with the game, and headless runs simulate real time, so runs still repeat exactly.
  enum class TimeBase { Real, Game };

  explicit ScriptedInput(World& world);

  // The world's player, added on first use; it feeds the world's touch screen.
  static ScriptedInput& of(World& world);

  // Reads and checks a whole script; throws InputScriptError naming the file and line, so a bad
  // script stops the run before anything plays.
  static InputScript load(const std::string& path);
  // The same for text in hand; `shownName` stands for the file in messages.
  static InputScript parse(std::string_view text, const std::string& shownName);

  // Starts playing from now, replacing what was playing. Fingers the old script left down stay
  // down: cancel them with the touch screen's cancelAll if that matters.
  void play(InputScript script, TimeBase base = TimeBase::Real);
  void stop();
  bool playing() const { return next_ < script_.touches.size(); }
  size_t played() const { return next_; }

  void feed(TouchScreen& device) override;
  void shutdown() override;

 private:
  double now() const;

  World& world_;
  InputScript script_;
  TimeBase base_ = TimeBase::Real;
  double start_ = 0;
  size_t next_ = 0;
  bool hooked_ = false;
};

}  // namespace engine
