/*
 * Runs the program unless reading the command line already settled the exit status.
 */
#include "app/command_line.h"
#include "app/program.h"

int main(int argc, char** argv) {
  app::Options options;
  if (const std::optional<int> done = app::readCommandLine(argc, argv, options)) return *done;
  return app::run(options);
}
