#include "app/program.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/dump.h"
#include "app/register_types.h"
#include "engine/data/content.h"
#include "engine/input/scripted_input.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "engine/platform/trace.h"
#include "engine/scene/world.h"

namespace app {

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;
void onStopSignal(int sig) { g_stopSignal = sig; }

// content/ beside the working directory wins, so a copy of the game can carry its own; otherwise
// the source tree's.
std::filesystem::path findContent() {
  std::error_code ec;
  if (std::filesystem::exists("content/scenes/build.json", ec)) return "content";
  return std::filesystem::path(BD_SOURCE_DIR) / "content";
}

bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

class Run {
 public:
  explicit Run(const Options& o) : options_(o) {}

  int operator()() {
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);

    if (!options_.trace.empty()) engine::trace::openFile(options_.trace);
    engine::random::seed(options_.seed ? *options_.seed : static_cast<uint32_t>(std::time(nullptr)));
    engine::prefs().open(options_.prefs.empty() ? engine::defaultPrefsPath() : std::filesystem::path(options_.prefs));
    engine::content::setRoot(findContent());
    registerAllTypes(engine::TypeRegistry::global());

    // A bad script stops the run before anything plays.
    std::optional<engine::InputScript> script;
    if (!options_.input.empty()) script = engine::ScriptedInput::load(options_.input);

    engine::World world;
    auto list = engine::content::SceneList::load();
    world.scenes().setSource(list);
    const int start = startScene(*list);
    world.scenes().loadNow(start);
    if (script) engine::ScriptedInput::of(world).play(std::move(*script));

    const int status = loop(world);
    // A clean end, a quit request or a stop signal all keep the player's progress.
    engine::prefs().flush();
    engine::trace::close();
    return status;
  }

 private:
  int startScene(engine::content::SceneList& list) {
    if (!options_.scene.empty()) return list.indexOf(options_.scene);
    if (options_.loop == "gloves") return 2;
    return 0;
  }

  bool finished(engine::World& world) const {
    if (g_stopSignal || world.quitRequested()) return true;
    if (options_.frames && world.frame() >= *options_.frames) return true;
    if (options_.seconds && world.clock().realTimeExact() >= *options_.seconds - 1e-9) return true;
    return false;
  }

  int loop(engine::World& world) {
    const double dt = 1.0 / options_.fps;
    while (!finished(world)) {
      world.step(dt);
      if (options_.dump && world.frame() == options_.dump->frame) writeDump(world, options_.dump->file);
    }
    return world.quitRequested() ? world.quitStatus() : 0;
  }

  const Options& options_;
};

}  // namespace

int run(const Options& options) {
  if (const std::string missing = notBuiltYet(options); !missing.empty()) {
    std::cerr << "brawn-dash: " << missing << " is not built yet\n";
    return 2;
  }
  if (!options.headless) {
    std::cerr << (hasDisplay() ? "brawn-dash: the window is not built yet; run with --headless\n"
                               : "brawn-dash: no display found; run with --headless to play without a window\n");
    return 1;
  }
  try {
    return Run(options)();
  } catch (const engine::ContentError& e) {
    std::cerr << "brawn-dash: " << e.what() << "\n";
    engine::log::error(e.what());
    engine::trace::close();
    return 3;
  } catch (const std::exception& e) {
    std::cerr << "brawn-dash: " << e.what() << "\n";
    engine::trace::close();
    return 1;
  }
}

}  // namespace app
