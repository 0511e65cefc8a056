#include "engine/platform/quiet_stderr.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace engine {

std::string quietStderr(const std::function<void()>& fn) {
  if (const char* loud = std::getenv("BRAWN_DASH_LIBRARY_LOG"); loud && *loud && *loud != '0') {
    fn();
    return "";
  }
  // A file rather than a pipe: nobody reads a pipe while `fn` runs, and a chatty driver would
  // fill it and stop the game.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  std::FILE* held = file.get();
  const int saved = held ? ::dup(STDERR_FILENO) : -1;
  if (saved < 0) {
    fn();
    return "";
  }
  std::fflush(stderr);
  ::dup2(::fileno(held), STDERR_FILENO);
  struct Restore {
    int saved;
    ~Restore() {
      std::fflush(stderr);
      ::dup2(saved, STDERR_FILENO);
      ::close(saved);
    }
  };
  {
    Restore restore{saved};
    fn();
  }
  std::string text;
  std::rewind(held);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, held)) > 0;) text.append(buffer, n);
  return text;
}

}  // namespace engine
