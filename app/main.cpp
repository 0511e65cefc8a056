#include <iostream>

#include "app/options.h"
#include "app/program.h"

int main(int argc, char** argv) {
  app::Options options;
  try {
    options = app::parseOptions(argc, argv);
  } catch (const app::UsageError& e) {
    std::cerr << "brawn-dash: " << e.what() << "\n\n" << app::usageText();
    return 2;
  }
  if (options.help) {
    std::cout << app::usageText();
    return 0;
  }
  return app::run(options);
}
