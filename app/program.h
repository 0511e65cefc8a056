#pragma once
// The program: content, preferences, trace and the world, driven by a real or a simulated clock.
#include <memory>

#include "app/options.h"

namespace engine {
class World;
}

namespace app {

// Runs the game as the options say and returns the exit status.
int run(const Options& options);

// The same run for a host that owns the frame loop and calls one frame at a time (the browser's
// frame callback). Failures are said as run() says them; status() is what run() would return.
class Session {
 public:
  explicit Session(const Options& options);  // keeps a reference: the options outlive the session
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // False when the run could not start or ended before its first frame.
  bool start();
  // One frame; false once the run is over (finish() then keeps the progress and the trace).
  bool frame();
  int finish();
  int status() const { return status_; }
  // The running world, for tools that look at it between frames; null before start and after.
  engine::World* world();

 private:
  struct Impl;
  const Options& options_;
  std::unique_ptr<Impl> impl_;
  int status_ = 0;
};

}  // namespace app
