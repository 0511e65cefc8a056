#pragma once
// Time as the game sees it. Real time is unscaled and runs on while the game is paused; frame time
// is the real delta, capped, times the time scale; game time is the sum of frame times. The clock
// only counts: whoever drives the frames (the window's real clock or the headless simulated one)
// hands it each frame's real delta.
#include <cstdint>

namespace engine {

class Clock {
 public:
  void beginFrame(double realDelta);

  int64_t frameCount() const { return frame_; }
  float realTime() const { return static_cast<float>(real_); }
  double realTimeExact() const { return real_; }
  float realFrameTime() const { return realDelta_; }  // unscaled, capped
  float gameTime() const { return static_cast<float>(game_); }
  double gameTimeExact() const { return game_; }
  // Inside a physics step this is the step length, so movement code reads one value everywhere.
  float frameTime() const { return inPhysicsStep_ ? physicsStep_ : frameDelta_; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  float physicsStepLength() const { return physicsStep_; }
  void setPhysicsStepLength(float s) {
    if (s > 0) physicsStep_ = s;
  }
  // Longest frame the game is allowed to see; a stall beyond it slows the game instead of
  // teleporting everything.
  float maxFrameTime() const { return maxDelta_; }
  void setMaxFrameTime(float s) {
    if (s > 0) maxDelta_ = s;
  }
  // The frame rate the frame driver aims for; 0 or less means as fast as possible.
  int targetFrameRate() const { return targetFps_; }
  void setTargetFrameRate(int fps) { targetFps_ = fps; }

  // The world's physics stage: while it runs the frame time reads as the step length.
  bool inPhysicsStep() const { return inPhysicsStep_; }
  void setInPhysicsStep(bool v) { inPhysicsStep_ = v; }
  // How many physics steps are due this frame; consumes them from the accumulator.
  int duePhysicsSteps();

 private:
  int64_t frame_ = 0;
  double real_ = 0;
  double game_ = 0;
  double accumulator_ = 0;
  float realDelta_ = 0;
  float frameDelta_ = 0;
  float timeScale_ = 1;
  float physicsStep_ = 0.02f;
  float maxDelta_ = 1.0f / 3.0f;
  int targetFps_ = 60;
  bool inPhysicsStep_ = false;
};

}  // namespace engine
