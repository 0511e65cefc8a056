#pragma once
// Named countdown timers on real or game time, served by one routine that resumes once per frame
// and runs only while there are timers. The service is process-wide: timers survive scene loads
// and end only when they finish or are cancelled by name. When the world that runs them ends,
// every timer goes with it.
//
//   GameTimer::CreateTimer("Coyote Time", 0.5f, WhileAlive(this, &FailDetector::Fall));
//   GameTimer::CancleTimer("Coyote Time");
//
// Callbacks that can outlive their component should be wrapped with WhileAlive (while_alive.h).
//
// Rules callers can count on:
// - Created while idle, a timer has its first pass inside CreateTimer (a tick with a DeltaTime of
//   about 0, or its finish). Created while the routine runs, it joins at the next pass.
// - A timer finishes at the first pass whose clock reading is past its End; that pass gives it no
//   tick. Only the finished timer leaves, never others of its name, so a timer can restart itself
//   from its own OnFinish and a second timer of the same name keeps running.
// - CancleTimer calls OnCancle of the newest live timer of that name and ends every timer of that
//   name that exists at that moment, also one still waiting to join. Timers created afterwards,
//   even in the same frame or from OnCancle itself, are not touched. Cancelled timers leave at the
//   next removal step; until then, within the same pass, they are still ticked and may finish.
// - A callback that throws is logged as an error and the pass goes on; nothing is thrown into the
//   caller of CreateTimer or CancleTimer.
#include <functional>
#include <string>

namespace Quellan {

struct TickInfo {
  TickInfo(std::string name, float start, float end, float now, float deltaTime)
      : Name(std::move(name)), Start(start), End(end), Now(now), DeltaTime(deltaTime) {}

  const std::string Name;
  const float Start;
  const float End;
  const float Now;        // this pass's reading of the timer's clock
  const float DeltaTime;  // on the timer's clock, since the end of the previous pass

  float Duration() const { return End - Start; }
  float TimePassed() const { return Now - Start; }
  float TimeLeft() const { return End - Now; }
};

struct Timer {
  Timer(std::string name, float start, float end, bool useScaledTime)
      : Name(std::move(name)), Start(start), End(end), TimeScaled(useScaledTime) {}

  std::string Name;
  float Start;
  float End;
  std::function<void(const TickInfo&)> OnTick;
  std::function<void()> OnFinish;
  std::function<void()> OnCancle;
  bool TimeScaled;  // game time when true, real time otherwise
};

class GameTimer {
 public:
  using Callback = std::function<void()>;
  using TickCallback = std::function<void(const TickInfo&)>;

  static void CreateTimer(const std::string& name, float duration, Callback onFinish = {}, TickCallback onTick = {}, Callback onCancle = {},
                          bool useScaledTime = false);
  static void CancleTimer(const std::string& name);
};

}  // namespace Quellan
