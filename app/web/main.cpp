// The program's entry in the web build. Under node (the benchmark's run) it is the desktop's
// main: a headless run in one go. On the page the browser owns the frame loop, so the run is
// started here and then stepped by the browser's frame callback, one frame per display refresh,
// with the same world step as the desktop; main returns while the game plays on.
#include <emscripten.h>

#include <iostream>
#include <string>

#include "app/dump.h"
#include "app/options.h"
#include "app/program.h"

namespace {

// Live for the whole page: the frame callback and the page's hooks use them after main returned.
app::Options* g_options = nullptr;
app::Session* g_session = nullptr;

// The page learns how the run went: 0 ended, otherwise the exit status of a failed run, whose
// message went to stderr just before.
void tellPage(const char* what, int status) {
  EM_ASM({
    if (typeof Module !== 'undefined' && Module.brawnState) Module.brawnState(UTF8ToString($0), $1);
  }, what, status);
}

void frame() {
  if (g_session->frame()) return;
  emscripten_cancel_main_loop();
  const int status = g_session->finish();
  tellPage("ended", status);
}

}  // namespace

// The scene dump (the --dump document) of the running world, for the page's tests; empty before
// the game runs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* brawn_dump() {
  static std::string text;
  engine::World* world = g_session ? g_session->world() : nullptr;
  text = world ? app::dumpWorld(*world).dump() : std::string();
  return text.c_str();
}

int main(int argc, char** argv) {
  app::Options options;
  try {
    options = app::parseOptions(argc, argv);
  } catch (const app::UsageError& e) {
    std::cerr << "brawn-dash: " << e.what() << "\n\n" << app::usageText();
    tellPage("error", 2);
    return 2;
  }
  if (options.help) {
    std::cout << app::usageText();
    return 0;
  }
  if (options.headless || options.checkLevels) return app::run(options);

  g_options = new app::Options(std::move(options));
  g_session = new app::Session(*g_options);
  if (!g_session->start()) {
    tellPage(g_session->status() == 0 ? "ended" : "error", g_session->status());
    return g_session->status();
  }
  tellPage("running", 0);
  emscripten_set_main_loop(frame, 0, 0);
  return 0;
}
