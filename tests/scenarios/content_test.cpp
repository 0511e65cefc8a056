// The game's own content, loaded and played in a headless world: every scene of the build list and
// every template builds without a content error, boot brings up the saved level behind the loading
// screen, and every level a player reaches in a long while is built with its multiplier row.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../engine/platform/capture.h"
#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/data/asset.h"
#include "engine/data/content.h"
#include "engine/data/content_error.h"
#include "engine/data/template.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui.h"
#include "engine/vcam/vcam.h"
#include "game/audio/register.h"
#include "game/camera/register.h"
#include "game/combat/register.h"
#include "game/core/channels.h"
#include "game/core/register.h"
#include "game/core/register_curve_player.h"
#include "game/core/variables.h"
#include "game/flow/register.h"
#include "game/legacy/register.h"
#include "game/level/levels_data.h"
#include "game/level/register.h"
#include "game/level/register_scenery.h"
#include "game/player/register.h"
#include "game/player/register_body.h"
#include "game/ui/register.h"

using namespace engine;
using engine::testing::LogCapture;
using engine::testing::TraceCapture;
namespace fs = std::filesystem;

namespace {

// Everything the program knows, as it registers it.
void registerGameTypes() {
  TypeRegistry& r = TypeRegistry::global();
  content::registerEngineTypes(r);
  registerPhysicsTypes(r);
  registerAnimTypes(r);
  registerAudioTypes(r);
  registerInputTypes(r);
  registerVcamTypes(r);
  registerUiTypes(r);
  registerRenderTypes(r);
  game::registerCoreTypes(r);
  game::registerFlowTypes(r);
  game::registerLevelTypes(r);
  game::registerCombatTypes(r);
  game::registerPlayerTypes(r);
  game::registerAudioGameTypes(r);
  game::registerCurvePlayerTypes(r);
  game::registerSceneryTypes(r);
  game::registerCameraTypes(r);
  game::registerBodyTypes(r);
  game::registerUiGameTypes(r);
  game::legacy::registerLegacyTypes(r);
}

std::vector<std::string> errorsIn(const LogCapture& log) {
  std::vector<std::string> out;
  for (const auto& e : log.entries)
    if (e.level == log::Level::Error) out.push_back(e.text);
  return out;
}

struct Raises {
  int raises = 0;
  void Raise() { ++raises; }
};

class ShippedContent : public ::testing::Test {
 protected:
  void SetUp() override {
    registerGameTypes();
    previousRoot_ = content::root();
    content::setRoot(fs::path(BD_SOURCE_DIR) / "content");
    Assets::global().reset();
    Template::clearCache();
    // The save record goes to a file of this test's own, never to the player's.
    prefsPath_ = fs::temp_directory_path() / ("bd-content-prefs-" + std::to_string(::getpid()) + ".json");
    fs::remove(prefsPath_);
    prefs().setFlushHook({});
    prefs().open(prefsPath_);
    random::seed(20261222);
  }
  void TearDown() override {
    Template::clearCache();
    Assets::global().reset();
    content::setRoot(previousRoot_);
    std::error_code ec;
    fs::remove(prefsPath_, ec);
  }

  static void frames(World& w, int n) {
    for (int i = 0; i < n; ++i) w.step(1.0 / 60.0);
  }

  // Boots the game the way the program does: the boot scene by itself, the level scene after it.
  static void boot(World& w) {
    w.scenes().setSource(content::SceneList::load());
    w.scenes().loadNow(0);
  }

  static Scene* levelScene(World& w) { return w.scenes().sceneByIndex(1); }

  // Raises the channel (a button's restart or next level) and plays until the level scene has
  // been built again; true when it was, once.
  static bool rebuiltAfter(World& w, const char* channel, const Raises& built) {
    const int before = built.raises;
    Assets::global().get<game::TriggerChannelSO>(channel).Invoke();
    for (int i = 0; i < 20 && built.raises == before; ++i) frames(w, 1);
    return built.raises == before + 1;
  }

  fs::path previousRoot_;
  fs::path prefsPath_;
};

TEST_F(ShippedContent, EverySceneOfTheBuildListAndEveryTemplateLoads) {
  LogCapture log;
  const auto list = content::SceneList::load();
  ASSERT_GE(list->sceneCount(), 2) << "the boot scene and the level scene";
  for (int i = 0; i < list->sceneCount(); ++i) {
    World w;
    w.scenes().setSource(list);
    try {
      w.scenes().loadNow(i);
      frames(w, 3);
    } catch (const ContentError& e) {
      ADD_FAILURE() << "scene " << i << " (" << list->sceneName(i) << "): " << e.what();
    }
    EXPECT_THAT(errorsIn(log), ::testing::IsEmpty()) << "scene " << list->sceneName(i);
    log.entries.clear();
  }

  // Each template is built once as it is read, and then for real into a scene, where a component
  // that misses part of its configuration says so when it is created.
  World w;
  Scene& scene = w.scenes().createScene("templates");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(content::root() / "templates"))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    try {
      const Template& t = Template::get(name);
      SceneObject& o = t.instantiate(&scene.createObject("Holder").transform());
      destroy(o);
    } catch (const ContentError& e) {
      ADD_FAILURE() << name << ": " << e.what();
    }
  }
  frames(w, 1);
  EXPECT_THAT(errorsIn(log), ::testing::IsEmpty());
}

TEST_F(ShippedContent, BootRaisesSetLevelThenLevelGeneratedAndHidesTheLoadingScreen) {
  LogCapture log;
  TraceCapture trace;
  World w;
  boot(w);
  SceneObject* loading = w.scenes().sceneByIndex(0)->find("LoadingScreen");
  ASSERT_NE(loading, nullptr);
  EXPECT_TRUE(loading->activeSelf()) << "the loading screen covers the boot";
  frames(w, 5);

  std::vector<std::string> raises;
  for (const std::string& line : trace.take()) {
    const nlohmann::json j = nlohmann::json::parse(line);
    if (j["kind"] == "raise") raises.push_back(j["name"]);
  }
  EXPECT_THAT(raises, ::testing::ElementsAre("SetLevel", "LevelGenerated"));
  EXPECT_FALSE(loading->activeSelf());
  ASSERT_NE(levelScene(w), nullptr);
  EXPECT_NE(levelScene(w)->find("Track/EndPiece"), nullptr);
  EXPECT_EQ(Assets::global().get<Quellan::IntSO>("CurrentLevel").Value(), 1) << "a first launch starts at the save's default level";
  EXPECT_THAT(errorsIn(log), ::testing::IsEmpty());
}

// A save the level data has no track for: one without a level (level 0), and one at the last
// level there is, which the next level wraps to the most negative. The player gets the lowest
// level the shipped data builds, told once in the log, and the level number stays as it is.
TEST_F(ShippedContent, ASavedLevelTheDataCannotBuildStillGetsATrack) {
  struct Case {
    const char* record;
    bool advance;  // go on to the next level first, as the win screen's Next does
    int level;
  };
  const Case cases[] = {
      {R"({"Coin":5})", false, 0},
      {R"({"Level":2147483647,"Coin":5})", true, std::numeric_limits<int>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    Assets::global().reset();
    Template::clearCache();
    prefs().setString("SaveData", c.record);
    LogCapture log;
    World w;
    boot(w);
    frames(w, 5);
    auto& data = Assets::global().get<game::LevelsDataSO>("Levels");
    const std::optional<int> lowest = data.LowestBuildableLevel();
    ASSERT_TRUE(lowest.has_value());
    if (c.advance) {
      Assets::global().get<game::TriggerChannelSO>("NextLevel").Invoke();
      frames(w, 10);
    }
    auto& level = Assets::global().get<Quellan::IntSO>("CurrentLevel");
    EXPECT_EQ(level.Value(), c.level) << "the level number is kept";
    EXPECT_FALSE(data.CanBuild(c.level));
    ASSERT_NE(levelScene(w), nullptr);
    EXPECT_NE(levelScene(w)->find("Track/EndPiece"), nullptr) << "a track stands";
    EXPECT_FALSE(w.scenes().sceneByIndex(0)->find("LoadingScreen")->activeSelf()) << "and the loading screen is gone";
    EXPECT_THAT(errorsIn(log), ::testing::IsEmpty());
    int told = 0;
    for (const auto& e : log.entries)
      if (e.text.find("level " + std::to_string(c.level) + " of \"Levels\"") != std::string::npos &&
          e.text.find("level " + std::to_string(*lowest) + " is built instead") != std::string::npos)
        ++told;
    EXPECT_EQ(told, 1) << "said once";
  }
}

// The shared assets outlive the level scene, so the scene itself puts back what an attempt left
// in them. A strength failure silences the fail channel: the next attempt must still be able to
// fail. A plate sets the game multiplier: the next level's score must not start from it.
TEST_F(ShippedContent, EachAttemptStartsWithAFailChannelThatFailsAndAMultiplierOfOne) {
  LogCapture log;
  World w;
  boot(w);
  frames(w, 5);
  auto& strength = Assets::global().get<Quellan::FloatSO>("PlayerStrength");
  auto& multiplier = Assets::global().get<Quellan::FloatSO>("GameMultiplier");
  auto& fail = Assets::global().get<game::TriggerChannelSO>("Fail");
  auto& generated = Assets::global().get<game::TriggerChannelSO>("LevelGenerated");
  Raises fails, built;
  fail.AddListener(bind<&Raises::Raise>(&fails));
  generated.AddListener(bind<&Raises::Raise>(&built));

  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    EXPECT_FALSE(fail.Silent());
    strength.Value(0);  // a fight lost outright
    EXPECT_EQ(fails.raises, attempt);
    EXPECT_TRUE(fail.Silent()) << "the detector silenced it";
    frames(w, 2);
    ASSERT_TRUE(rebuiltAfter(w, "RestartLevel", built));
  }
  EXPECT_FALSE(fail.Silent());

  for (const char* channel : {"NextLevel", "RestartLevel"}) {
    SCOPED_TRACE(channel);
    multiplier.Value(8.5f);  // the champion's plate
    ASSERT_TRUE(rebuiltAfter(w, channel, built));
    EXPECT_EQ(multiplier.Value(), 1);
  }
  fail.RemoveListener(bind<&Raises::Raise>(&fails));
  generated.RemoveListener(bind<&Raises::Raise>(&built));
  frames(w, 1);
  EXPECT_THAT(errorsIn(log), ::testing::IsEmpty());
}

// Levels 1 and 2 are premade; from 3 on the track is random, drawn from the seeded generator. Each
// level is reached as a player would reach it again: the level set, then the level scene reloaded.
TEST_F(ShippedContent, LevelsOneToThirtyBuildWithTheirEndPieceAndMultiplierRow) {
  LogCapture log;
  World w;
  boot(w);
  frames(w, 5);
  auto& level = Assets::global().get<Quellan::IntSO>("CurrentLevel");
  auto& length = Assets::global().get<Quellan::FloatSO>("LevelLength");
  auto& generated = Assets::global().get<game::TriggerChannelSO>("LevelGenerated");
  Raises built;
  generated.AddListener(bind<&Raises::Raise>(&built));

  for (int n = 1; n <= 30; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    level.Value(n);
    ASSERT_TRUE(rebuiltAfter(w, "RestartLevel", built)) << "the level was built once";

    SceneObject* track = levelScene(w)->find("Track");
    ASSERT_NE(track, nullptr);
    SceneObject* end = levelScene(w)->find("Track/EndPiece");
    ASSERT_NE(end, nullptr);
    ASSERT_GE(end->transform().childCount(), 5);
    Transform* row = end->transform().child(4);
    EXPECT_EQ(row->object().name(), "Multipliers");
    EXPECT_GT(row->childCount(), 1) << "plates and the end plate";
    EXPECT_FLOAT_EQ(length.Value(), end->transform().position().z) << "the published length is where the end piece stands";
    EXPECT_GT(length.Value(), 0);
  }
  generated.RemoveListener(bind<&Raises::Raise>(&built));
  frames(w, 1);
  EXPECT_THAT(errorsIn(log), ::testing::IsEmpty());
}

}  // namespace
