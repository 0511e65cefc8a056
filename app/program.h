#pragma once
// The program: content, preferences, trace and the world, driven by a real or a simulated clock.
#include "app/options.h"

namespace app {

// Runs the game as the options say and returns the exit status.
int run(const Options& options);

}  // namespace app
