#pragma once
// The command line as every entry of the program reads it (the desktop's main, the web build's).
#include <optional>

#include "app/options.h"

namespace app {

// Parses the options into `options`. When the program has nothing more to do (a usage error, which
// prints the problem and the usage; --help, which prints the usage), gives the exit status.
std::optional<int> readCommandLine(int argc, char** argv, Options& options);

}  // namespace app
