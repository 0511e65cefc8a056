#include "engine/time/clock.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Clock::beginFrame(double realDelta) {
  if (!(realDelta >= 0)) realDelta = 0;  // also catches NaN
  ++frame_;
  real_ += realDelta;
  realDelta_ = static_cast<float>(std::min<double>(realDelta, maxDelta_));
  frameDelta_ = realDelta_ * timeScale_;
  game_ += frameDelta_;
  accumulator_ += frameDelta_;
}

int Clock::duePhysicsSteps() {
  // A hair of tolerance, so 0.02 s frames at step 0.02 s do not drift into skipped steps.
  const double step = physicsStep_;
  const int n = static_cast<int>(std::floor((accumulator_ + 1e-7) / step));
  if (n <= 0) return 0;
  accumulator_ = std::max(0.0, accumulator_ - n * step);
  return n;
}

}  // namespace engine
