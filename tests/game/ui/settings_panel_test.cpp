#include "game/ui/settings_panel.h"

#include <filesystem>

#include "engine/audio/audio.h"
#include "engine/platform/focus.h"
#include "engine/platform/haptics.h"
#include "engine/platform/prefs.h"
#include "engine/scene/scene_object.h"
#include "game/settings/game_pause.h"
#include "game/settings/settings.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

class SettingsTest : public UiFixture {
 protected:
  SettingsTest() {
    file_ = std::filesystem::temp_directory_path() / ("bd-settings-" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(file_);
    engine::prefs().open(file_);
  }
  ~SettingsTest() override {
    engine::focus::report(true);
    engine::haptics::setSuppressed(false);
    engine::prefs().open(file_);  // drops what the test left in memory
    std::filesystem::remove(file_);
  }

  engine::SceneObject& spawnSettings() {
    asset<Quellan::BoolSO>("SoundOn");
    asset<Quellan::BoolSO>("VibrationOn");
    return spawn(R"({"name": "S", "components": [
      {"type": "GameSettings", "_soundOn": {"asset": "SoundOn"}, "_vibrationOn": {"asset": "VibrationOn"},
       "_soundLabel": {"component": "S/Sound:Text"}, "_vibrationLabel": {"component": "S/Vibration:Text"},
       "_soundSwitch": {"component": "S/Sound:Image"}, "_onColor": "#00ff00", "_offColor": "#808080"}],
     "children": [{"name": "Sound", "components": [{"type": "Text"}, {"type": "Image"}]},
                  {"name": "Vibration", "components": [{"type": "Text"}]},
                  {"name": "Panel", "active": false, "components": [{"type": "UiGroup", "alpha": 0}, {"type": "SettingsPanel"}]}]})");
  }
  engine::ui::Text& text(engine::SceneObject& root, const char* child) {
    return *root.transform().find(child)->object().getComponent<engine::ui::Text>();
  }

  std::filesystem::path file_;
};

// Stored settings are put into effect when a loop starts, flipping one takes effect at once and is
// stored under its own key, and an unreadable value reads as on.
TEST_F(SettingsTest, SettingsTakeEffectAtOnceUnderTheirOwnKeys) {
  engine::prefs().setInt(game::settings::kSoundKey, 0);
  engine::prefs().setInt(game::settings::kVibrationKey, 7);
  engine::SceneObject& s = spawnSettings();
  auto& settings = *s.getComponent<game::GameSettings>();
  engine::AudioSystem& audio = engine::AudioSystem::of(t.world);
  EXPECT_TRUE(audio.muted());
  EXPECT_FALSE(engine::haptics::suppressed());
  EXPECT_EQ(text(s, "Sound").text(), "OFF");
  EXPECT_EQ(text(s, "Vibration").text(), "ON");
  EXPECT_FALSE(engine::Assets::global().get<Quellan::BoolSO>("SoundOn").Value());

  settings.ToggleSound();
  settings.ToggleVibration();
  EXPECT_FALSE(audio.muted());
  EXPECT_TRUE(engine::haptics::suppressed());
  EXPECT_EQ(engine::prefs().getInt(game::settings::kSoundKey, -1), 1);
  EXPECT_EQ(engine::prefs().getInt(game::settings::kVibrationKey, -1), 0);
  EXPECT_EQ(text(s, "Sound").text(), "ON");
  EXPECT_EQ(text(s, "Vibration").text(), "OFF");
  EXPECT_TRUE(engine::Assets::global().get<Quellan::BoolSO>("SoundOn").Value());
  EXPECT_FALSE(engine::Assets::global().get<Quellan::BoolSO>("VibrationOn").Value());
  EXPECT_EQ(s.transform().find("Sound")->object().getComponent<engine::ui::Image>()->color, engine::Color(0, 1, 0, 1));
}

// The game stands still while the window is in the background and while the panel is open, and
// only once both are over does it run on at the speed it had; a scene unloaded while paused
// leaves nothing paused behind.
TEST_F(SettingsTest, ThePauseLastsWhileAnyReasonHolds) {
  engine::SceneObject& s = spawnSettings();
  engine::SceneObject& panel = s.transform().find("Panel")->object();
  engine::AudioSystem& audio = engine::AudioSystem::of(t.world);
  t.world.clock().setTimeScale(0.5f);

  engine::focus::report(false);
  EXPECT_EQ(t.world.clock().timeScale(), 0.0f);
  EXPECT_TRUE(audio.paused());
  panel.setActive(true);
  engine::focus::report(true);
  EXPECT_EQ(t.world.clock().timeScale(), 0.0f) << "the panel still holds the pause";
  EXPECT_EQ(panel.getComponent<engine::ui::UiGroup>()->alpha(), 1.0f) << "without a curve it shows at once";
  t.frames(3);
  EXPECT_EQ(t.world.clock().gameTimeExact(), 0.0);
  panel.setActive(false);
  EXPECT_EQ(t.world.clock().timeScale(), 0.5f);
  EXPECT_FALSE(audio.paused());

  engine::focus::report(false);
  engine::destroyNow(s);
  EXPECT_FALSE(game::GamePause::of(t.world).paused());
  EXPECT_EQ(t.world.clock().timeScale(), 0.5f);
}

// A full reset erases everything but the settings, and only those that were stored.
TEST_F(SettingsTest, EraseKeepsOnlyTheStoredSettings) {
  engine::prefs().setInt("CurrentLevel", 4);
  engine::prefs().setString("SaveData", R"({"Level":3,"Coin":5})");
  engine::prefs().setInt(game::settings::kVibrationKey, 0);
  game::settings::eraseAllButSettings();
  EXPECT_FALSE(engine::prefs().hasKey("CurrentLevel"));
  EXPECT_FALSE(engine::prefs().hasKey("SaveData"));
  EXPECT_FALSE(engine::prefs().hasKey(game::settings::kSoundKey));
  EXPECT_EQ(engine::prefs().getInt(game::settings::kVibrationKey, -1), 0);
  EXPECT_FALSE(engine::prefs().dirty()) << "flushed at once";
}

}  // namespace
}  // namespace ui_test
