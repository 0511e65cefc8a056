// The program's entry in the web build. Under node (the benchmark's run) it is the desktop's
// main: a headless run in one go. On the page the browser owns the frame loop, so the run is
// started here and then stepped by the browser's frame callback, one frame per display refresh,
// with the same world step as the desktop; main returns while the game plays on.
#include <emscripten.h>

#include <string>

#include "app/command_line.h"
#include "app/dump.h"
#include "app/program.h"
#include "engine/scene/world.h"
#include "engine/time/clock.h"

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

// The browser calls at the display's rate, which may be above the clock's target (a 90 or 120 Hz
// phone): a call that comes before the next frame is due is let go, as the desktop would sleep.
// Frames fall due a period apart, so a 90 Hz display still gives 60 frames a second.
bool due() {
  static double nextDue = 0;
  const double now = emscripten_get_now();
  engine::World* world = g_session->world();
  const int fps = world ? world->clock().targetFrameRate() : 0;
  if (fps <= 0) return true;
  const double period = 1000.0 / fps;
  // A quarter of a period of slack keeps a display at the target rate from dropping frames.
  if (now < nextDue - period * 0.25) return false;
  nextDue = now - nextDue > period ? now + period : nextDue + period;
  return true;
}

void frame() {
  if (!due()) return;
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
  if (const std::optional<int> done = app::readCommandLine(argc, argv, options)) {
    if (*done != 0) tellPage("error", *done);
    return *done;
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
