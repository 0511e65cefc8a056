/*
 * Maps the two early ends to exit statuses: 2 for a usage error, told on stderr, and 0 for --help,
 * on stdout.
 */
#include "app/command_line.h"

#include <iostream>

namespace app {

std::optional<int> readCommandLine(int argc, char** argv, Options& options) {
  try {
    options = parseOptions(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "brawn-dash: " << e.what() << "\n\n" << usageText();
    return 2;
  }
  if (options.help) {
    std::cout << usageText();
    return 0;
  }
  return std::nullopt;
}

}  // namespace app
