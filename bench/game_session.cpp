/*
 * Boots the game's main loop inside the bench process and rebuilds its level on request. boot()
 * turns the process-wide assets, templates and preferences to the game's content, builds the world
 * and steps it until heardGenerated() has counted a raise. The restart methods use the world and
 * channel pointers that boot() sets, so they need a boot() that returned true. A restart runs
 * unloadLevel, loadLevel, buildLevel, and takeLevelsGenerated() then tells whether a track was
 * reported.
 */
#include "game_session.h"

#include <filesystem>

#include "engine/data/asset.h"
#include "engine/data/content.h"
#include "engine/data/template.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/input/touch_ui.h"
#include "engine/physics/physics.h"
#include "engine/platform/prefs.h"
#include "engine/render/offscreen.h"
#include "engine/scene/scene.h"
#include "engine/ui/screen.h"
#include "engine/vcam/vcam.h"
#include "game/core/channels.h"
#include "game/core/variables.h"
#include "game/flow/game_master.h"

namespace bench {

namespace {

constexpr int kLevelScene = game::GameMaster::kLevelScene;
// The boot scene loads the level over a few frames; a content fault shows as never getting there.
constexpr int kBootFrameLimit = 600;

}  // namespace

GameSession::GameSession(engine::OffscreenContext* offscreen) : offscreen_(offscreen) {}

GameSession::~GameSession() {
  // The listener comes off first, while the channel asset it hangs on still exists; the reset
  // below drops the cached assets. The pointer is null when boot() stopped before looking the
  // channel up.
  if (levelGenerated_) levelGenerated_->RemoveListener(engine::bind<&GameSession::heardGenerated>(this));
  world_.reset();
  engine::Assets::global().reset();
  engine::Template::clearCache();
}

bool GameSession::boot() {
  if (const std::string missing = mainLoopContentMissing(); !missing.empty()) {
    error_ = missing;
    return false;
  }
  try {
    registerAllTypes();
    // Whatever another benchmark read from its own content goes; this one reads the game's.
    engine::content::setRoot(contentDir());
    engine::Assets::global().reset();
    engine::Template::clearCache();
    engine::prefs().open(prefs_.path());

    world_ = std::make_unique<engine::World>();
    engine::World& w = *world_;
    // As the program prepares its world.
    engine::TouchScreen::of(w);
    if (std::filesystem::exists(engine::content::root() / "physics.json")) engine::PhysicsWorld::of(w).loadLayerMatrixFromContent();
    engine::CameraSystem::of(w);
    if (offscreen_) offscreen_->attach(w);
    engine::connectTouchToUi(w);

    setLevel_ = &engine::Assets::global().get<game::TriggerChannelSO>("SetLevel");
    levelGenerated_ = &engine::Assets::global().get<game::TriggerChannelSO>("LevelGenerated");
    // Connected before any scene loads, so a raise during the boot frames cannot be missed.
    levelGenerated_->AddListener(engine::bind<&GameSession::heardGenerated>(this));

    auto list = engine::content::SceneList::load();
    w.scenes().setSource(list);
    w.scenes().loadNow(0);
    // Stops at the first raise; the limit of 600 frames is ten seconds of play at 60 Hz.
    for (int i = 0; i < kBootFrameLimit && generated_ == 0; ++i) w.step(1.0 / 60.0);
    if (generated_ == 0) {
      error_ = "the level was not built within " + std::to_string(kBootFrameLimit) + " frames of boot";
      return false;
    }
    // The frame that built it has run out; the next one is the first that takes input.
    w.step(1.0 / 60.0);
    // Forgets the boot's own raise, so takeLevelsGenerated() counts only rebuilds asked for later.
    generated_ = 0;
    return true;
  } catch (const std::exception& e) {
    error_ = std::string("the content did not load: ") + e.what();
    return false;
  }
}

engine::Scene* GameSession::levelScene() const { return world_ ? world_->scenes().sceneByIndex(kLevelScene) : nullptr; }

void GameSession::unloadLevel() {
  if (engine::Scene* scene = levelScene()) world_->scenes().unloadNow(*scene);
}

void GameSession::loadLevel(int level) {
  engine::Assets::global().get<Quellan::IntSO>("CurrentLevel").Value(level);
  world_->scenes().loadNow(kLevelScene, engine::LoadMode::Additive);
}

void GameSession::buildLevel() { setLevel_->Invoke(); }

int GameSession::takeLevelsGenerated() {
  const int n = generated_;
  generated_ = 0;
  return n;
}

void GameSession::tapToStart() {
  const int x = engine::Screen::width() / 2, y = engine::Screen::height() / 2;
  // The tail shared by both events. On a 720 by 1280 screen the first line becomes {"t": 0,
  // "phase": "began", "x": 360, "y": 640}, and the finger lifts 0.05 s later, three frames at 60
  // Hz.
  const std::string at = R"(, "x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + "}\n";
  engine::ScriptedInput::of(*world_).play(
      engine::ScriptedInput::parse(R"({"t": 0, "phase": "began")" + at + R"({"t": 0.05, "phase": "ended")" + at, "bench tap"));
}

}  // namespace bench
