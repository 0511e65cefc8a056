#include "app/program.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "app/bot/autoplay.h"
#include "app/bot/glove_autoplay.h"
#include "app/check_levels.h"
#include "app/dump.h"
#include "app/register_types.h"
#include "engine/audio/audio_system.h"
#include "engine/data/asset.h"
#include "engine/data/content.h"
#include "engine/data/registry.h"
#include "engine/input/scripted_input.h"
#include "engine/input/touch_screen.h"
#include "engine/input/touch_ui.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/haptics.h"
#include "engine/platform/log.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "engine/platform/trace.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_system.h"
#include "engine/render/window.h"
#include "engine/scene/world.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/vcam/camera_system.h"
#include "game/core/channels.h"
#include "game/legacy/forced_framerate.h"
#include "game/legacy/level_manager.h"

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

// What the dump says of an object beyond the scene graph: its UI text and group alpha.
void addUiDumpDetails() {
  addDumpDetail("ui", [](const engine::SceneObject& o, nlohmann::ordered_json& j) {
    if (auto* t = o.getComponent<engine::ui::Text>()) j["text"] = t->text();
    if (auto* g = o.getComponent<engine::ui::UiGroup>()) j["alpha"] = g->alpha();
  });
}

// The glove runner's scene in the build list.
constexpr int kGloveScene = 2;

// A file the user asked for at a frame: it is written, or the program says why it is not.
struct FileRequest {
  const char* option;  // "--dump" or "--screenshot"
  FrameFile at;
  enum class State { Waiting, Written, Failed } state = State::Waiting;

  std::string shown() const { return std::string(option) + " " + std::to_string(at.frame) + ":" + at.file; }
  void failed(const std::string& why) {
    state = State::Failed;
    engine::log::error(shown() + ": " + why);
  }
};

std::vector<FileRequest> requests(const char* option, const std::vector<FrameFile>& given) {
  std::vector<FileRequest> out;
  out.reserve(given.size());
  for (const FrameFile& f : given) out.push_back({option, f});
  return out;
}

// The names --scene takes: every scene file but the build list.
std::vector<std::string> sceneNames() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(engine::content::root() / "scenes", ec))
    if (e.path().extension() == ".json" && e.path().stem() != "build") names.insert(e.path().stem().string());
  return {names.begin(), names.end()};
}

class Run {
 public:
  explicit Run(const Options& o)
      : options_(o), dumps_(requests("--dump", o.dumps)), screenshots_(requests("--screenshot", o.screenshots)) {}

  int operator()() {
    if (const std::optional<int> over = start()) return *over;
    while (frame()) {
    }
    return finish();
  }

  // The run in its three parts, for a host that calls each frame itself (the browser's frame
  // callback). start() gives a status when the run is over before any frame (checking levels).
  std::optional<int> start() {
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);

    if (!options_.trace.empty()) engine::trace::openFile(options_.trace);
    seed_ = options_.seed ? *options_.seed : static_cast<uint32_t>(std::time(nullptr));
    engine::random::seed(seed_);
    engine::content::setRoot(findContent());
    registerAllTypes(engine::TypeRegistry::global());

    if (options_.checkLevels) {
      // No preferences are opened: building levels must not touch the player's progress.
      engine::World world;
      prepareWorld(world);
      const int status = checkLevels(world, *options_.checkLevels, std::cout);
      engine::trace::close();
      return status;
    }
    engine::prefs().open(options_.prefs.empty() ? engine::defaultPrefsPath() : std::filesystem::path(options_.prefs));
    world_ = std::make_unique<engine::World>();
    engine::World& world = *world_;

    // A bad script stops the run before anything plays.
    std::optional<engine::InputScript> script;
    if (!options_.input.empty()) {
      std::error_code ec;
      if (std::filesystem::is_directory(options_.input, ec))
        throw std::runtime_error("--input " + options_.input + " is a folder; it takes a file of touches, one JSON object a line");
      script = engine::ScriptedInput::load(options_.input);
    }

    prepareWorld(world);
    if (options_.headless) {
      if (!screenshots_.empty()) {
        std::string why;
        offscreen_ = engine::OffscreenContext::tryCreate(options_.width, options_.height, &why);
        if (!offscreen_) throw std::runtime_error("--screenshot needs an offscreen OpenGL context: " + why);
        offscreen_->attach(world);
      }
      engine::connectTouchToUi(world);
    } else {
      window_ = engine::Window::open({options_.width, options_.height, true});
      window_->attach(world);
      engine::connectTouchToUi(world);
      window_->setFlushHook([] { engine::prefs().flush(); });
      engine::AudioSystem::of(world).useOpenAl();
      engine::Window* w = window_.get();
      engine::haptics::setRumble([w](engine::HapticPulse pulse) {
        const auto shape = engine::haptics::shapeOf(pulse);
        w->rumble(std::max(shape.lowMotor, shape.highMotor), static_cast<int>(shape.milliseconds));
      });
    }
    addUiDumpDetails();

    auto list = engine::content::SceneList::load();
    world.scenes().setSource(list);
    if (!options_.scene.empty()) checkSceneName();
    // The bot watches the world from its first frame, and feeds the touch screen ahead of anyone.
    // Each loop has its own bot; each keeps its hands off the other's scene.
    const int start = startScene(*list);
    if (options_.autoplay) {
      if (start == kGloveScene) addGloveAutoplay(world);
      else Autoplay::of(world).start(seed_);
    }
    game::legacy::ForcedFramerate::SetShowFps(options_.showFps);
    world.scenes().loadNow(start);
    if (script) engine::ScriptedInput::of(world).play(std::move(*script));
    countFinishedLevels(start);
    if (options_.headless && !options_.frames && !options_.seconds && !options_.levels)
      std::cerr << "brawn-dash: no --frames, --seconds or --levels given: this headless run goes on until it is stopped (Ctrl+C)\n";
    if (window_) window_->waitForNextFrame(world.clock());  // starts the real clock
    return std::nullopt;
  }

  engine::World* world() { return world_.get(); }

  // One frame; false once the run is over.
  bool frame() {
    engine::World& world = *world_;
    if (window_ && !window_->pumpEvents(world)) return false;
    if (finished(world)) return false;
    beforeFrame(world);
    world.step(window_ ? window_->waitForNextFrame(world.clock()) : 1.0 / options_.fps);
    afterFrame(world);
    if (window_) window_->present();
    return true;
  }

  int finish() {
    engine::World& world = *world_;
    int status = world.quitRequested() ? world.quitStatus() : 0;
    if (nextLevel_) nextLevel_->RemoveListener(engine::bind<&Run::levelFinished>(this));
    game::legacy::LevelManager::levelWon.unsubscribe(engine::Delegate<void(int)>::bind<&Run::gloveLevelWon>(this));
    // A clean end, a quit request or a stop signal all keep the player's progress.
    engine::haptics::setRumble(nullptr);
    engine::prefs().flush();
    if (!outputsDone(world.frame()) && status == 0) status = 1;
    engine::trace::close();
    if (const std::string failure = engine::trace::failure(); !failure.empty()) {
      std::cerr << "brawn-dash: " << failure << "; the run stopped at frame " << world.frame() << "\n";
      if (status == 0) status = 1;
    }
    if (options_.headless)
      std::cerr << "brawn-dash: " << world.frame() << " frames, " << levelsFinished_ << (levelsFinished_ == 1 ? " level" : " levels")
                << " finished; progress in " << engine::prefs().path().string() << "\n";
    return status;
  }

 private:
  static void prepareWorld(engine::World& world) {
    engine::TouchScreen::of(world);
    // Without a layer matrix every layer meets every other, which is the matrix's own default.
    if (std::filesystem::exists(engine::content::root() / "physics.json")) engine::PhysicsWorld::of(world).loadLayerMatrixFromContent();
    engine::CameraSystem::of(world);
  }

  // A finished level is one won and moved on from: in the main loop the next-level raise, inside
  // which the game master has already saved the new level; in the glove runner its win, once the
  // next level is on disk. The run stops at the end of that frame.
  // Counted for every run, for its summary; only --levels needs the channel to be there.
  void countFinishedLevels(int startScene) {
    if (startScene == kGloveScene) {
      game::legacy::LevelManager::levelWon.subscribe(engine::Delegate<void(int)>::bind<&Run::gloveLevelWon>(this));
      return;
    }
    static const char* const kNextLevel = "NextLevel";
    try {
      nextLevel_ = &engine::Assets::global().get<game::TriggerChannelSO>(kNextLevel);
    } catch (const engine::ContentError& e) {
      if (!options_.levels) return;
      throw std::runtime_error(std::string("--levels counts raises of the ") + kNextLevel +
                               " channel, which this content lacks: " + e.what());
    }
    nextLevel_->AddListener(engine::bind<&Run::levelFinished>(this));
  }
  void gloveLevelWon(int) { levelFinished(); }
  void levelFinished() { ++levelsFinished_; }

  void checkSceneName() const {
    const std::vector<std::string> names = sceneNames();
    if (std::find(names.begin(), names.end(), options_.scene) != names.end()) return;
    std::ostringstream text;
    text << "--scene: no scene named \"" << options_.scene << "\"; the scenes are:";
    for (const std::string& n : names) text << " " << n;
    throw UsageError(text.str());
  }

  int startScene(engine::content::SceneList& list) {
    if (!options_.scene.empty()) return list.indexOf(options_.scene);
    if (options_.loop == "gloves") return kGloveScene;
    return 0;
  }

  bool finished(engine::World& world) const {
    if (g_stopSignal || world.quitRequested()) return true;
    // The trace the user asked for can no longer be written: playing on would only hide that.
    if (!options_.trace.empty() && !engine::trace::enabled()) return true;
    if (options_.frames && world.frame() >= *options_.frames) return true;
    if (options_.seconds && world.clock().realTimeExact() >= *options_.seconds - 1e-9) return true;
    if (options_.levels && levelsFinished_ >= *options_.levels) return true;
    return false;
  }

  // Frame-numbered requests (dump, screenshot) are served around the step of that frame.
  void beforeFrame(engine::World& world) {
    for (FileRequest& shot : screenshots_) {
      if (shot.state != FileRequest::State::Waiting || world.frame() + 1 != shot.at.frame) continue;
      // The request outlives this call in the render system; `screenshots_` is never resized.
      engine::RenderSystem::of(world).requestScreenshot(shot.at.file, [&shot](const std::string& error) {
        if (error.empty()) shot.state = FileRequest::State::Written;
        else shot.failed(error);
      });
    }
  }
  void afterFrame(engine::World& world) {
    for (FileRequest& dump : dumps_) {
      if (dump.state != FileRequest::State::Waiting || world.frame() != dump.at.frame) continue;
      try {
        writeDump(world, dump.at.file);
        dump.state = FileRequest::State::Written;
      } catch (const std::exception& e) {
        dump.failed(e.what());
      }
    }
  }

  // Every file asked for was written; each that was not is said, with why.
  bool outputsDone(int64_t lastFrame) {
    bool all = true;
    for (std::vector<FileRequest>* list : {&dumps_, &screenshots_})
      for (FileRequest& r : *list) {
        if (r.state == FileRequest::State::Waiting)
          r.failed("the run stopped at frame " + std::to_string(lastFrame) + ", before frame " + std::to_string(r.at.frame) +
                   "; nothing was written");
        all = all && r.state == FileRequest::State::Written;
      }
    return all;
  }

  const Options& options_;
  std::vector<FileRequest> dumps_;
  std::vector<FileRequest> screenshots_;
  // The window (or the offscreen context) is made before the world and outlives it: the world's
  // renderer draws into its context until the world is gone.
  std::unique_ptr<engine::Window> window_;
  std::unique_ptr<engine::OffscreenContext> offscreen_;
  std::unique_ptr<engine::World> world_;
  uint32_t seed_ = 0;
  game::TriggerChannelSO* nextLevel_ = nullptr;
  int levelsFinished_ = 0;
};

// A run that cannot start here says why, with its exit status.
std::optional<int> refuseToStart(const Options& options) {
  if (!options.headless && !options.checkLevels && !engine::Window::displayAvailable()) {
    std::cerr << "brawn-dash: no display to open a window on; play with --headless, or under a virtual display (xvfb-run ./play)\n";
    return 1;
  }
  return std::nullopt;
}

// Said once on the terminal, and kept in the trace as the error of the run.
int fatal(const std::exception& e, int status) {
  std::cerr << "brawn-dash: " << e.what() << "\n";
  engine::trace::Line("log").add("level", engine::log::levelName(engine::log::Level::Error)).add("text", e.what());
  engine::trace::close();
  return status;
}

// Runs a part of the run; what it throws ends the run with a message and the exit status for it.
template <class Part>
std::optional<int> failureOf(Part&& part) {
  try {
    part();
    return std::nullopt;
  } catch (const engine::ContentError& e) {
    return fatal(e, 3);
  } catch (const UsageError& e) {
    std::cerr << "brawn-dash: " << e.what() << "\n";
    engine::trace::close();
    return 2;
  } catch (const std::exception& e) {
    return fatal(e, 1);
  }
}

}  // namespace

int run(const Options& options) {
  if (const std::optional<int> refused = refuseToStart(options)) return *refused;
  int status = 0;
  if (const std::optional<int> failed = failureOf([&] { status = Run(options)(); })) return *failed;
  return status;
}

struct Session::Impl {
  explicit Impl(const Options& o) : run(o) {}
  Run run;
  bool started = false;
};

Session::Session(const Options& options) : options_(options) {}
Session::~Session() = default;

bool Session::start() {
  if (const std::optional<int> refused = refuseToStart(options_)) {
    status_ = *refused;
    return false;
  }
  impl_ = std::make_unique<Impl>(options_);
  bool over = false;
  const std::optional<int> failed = failureOf([&] {
    if (const std::optional<int> ended = impl_->run.start()) {
      status_ = *ended;
      over = true;
    }
  });
  if (failed) {
    status_ = *failed;
    over = true;
  }
  if (over) return false;
  impl_->started = true;
  return true;
}

bool Session::frame() {
  bool more = false;
  if (const std::optional<int> failed = failureOf([&] { more = impl_->run.frame(); })) {
    impl_->started = false;
    status_ = *failed;
    return false;
  }
  return more;
}

int Session::finish() {
  if (impl_ && impl_->started) {
    impl_->started = false;
    if (const std::optional<int> failed = failureOf([&] { status_ = impl_->run.finish(); })) status_ = *failed;
  }
  return status_;
}

engine::World* Session::world() { return impl_ && impl_->started ? impl_->run.world() : nullptr; }

}  // namespace app
