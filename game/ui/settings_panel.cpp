/*
 * Connects the stored settings and the game pause to the screen. A toggle flips the stored value,
 * which takes effect at once, and show then redraws from the store, so the store stays the single
 * source. Both components hold the pause under their own address, so losing the focus while the
 * panel is open makes two separate holds, and the game resumes when both have ended.
 */
#include "game/ui/settings_panel.h"

#include "engine/data/registry.h"
#include "engine/scene/scene_object.h"
#include "game/core/tween.h"
#include "game/core/while_alive.h"
#include "game/settings/game_pause.h"
#include "game/settings/settings.h"

namespace game {

namespace {
const char* onOff(bool on) { return on ? "ON" : "OFF"; }
}  // namespace

// --- GameSettings --------------------------------------------------------------------------------

void GameSettings::created() {
  settings::apply(world());
  show();
}

void GameSettings::activated() {
  // The callback captures this object, so deactivated has to unlisten with the id kept here.
  focusListener_ = engine::focus::listen([this](bool focused) { focusChanged(focused); });
  // A scene loaded while the window is in the background starts paused.
  focusChanged(engine::focus::hasFocus());
}

void GameSettings::deactivated() {
  engine::focus::unlisten(focusListener_);
  focusListener_ = 0;
  // Unloading while paused must not leave the next scene frozen; it looks at the focus itself.
  GamePause::of(world()).release(this);
}

void GameSettings::focusChanged(bool focused) {
  // Repeated reports of the same focus state are harmless: a second hold by one holder adds
  // nothing, and a release without a hold is ignored.
  if (focused) GamePause::of(world()).release(this);
  else GamePause::of(world()).hold(this);
}

void GameSettings::ToggleSound() {
  settings::setSoundOn(world(), !settings::soundOn());
  show();
}

void GameSettings::ToggleVibration() {
  settings::setVibrationOn(!settings::vibrationOn());
  show();
}

// Each target is optional and checked by itself, so a scene may wire up just some of them.
void GameSettings::show() {
  const bool sound = settings::soundOn(), vibration = settings::vibrationOn();
  if (_soundOn) _soundOn->Value(sound);
  if (_vibrationOn) _vibrationOn->Value(vibration);
  if (engine::ui::Text* t = _soundLabel.get()) t->setText(onOff(sound));
  if (engine::ui::Text* t = _vibrationLabel.get()) t->setText(onOff(vibration));
  if (engine::ui::Image* i = _soundSwitch.get()) i->color = sound ? _onColor : _offColor;
  if (engine::ui::Image* i = _vibrationSwitch.get()) i->color = vibration ? _onColor : _offColor;
}

// --- SettingsPanel -------------------------------------------------------------------------------

void SettingsPanel::activated() {
  // Taken before the early returns below, so a panel without a group or a curve still pauses the
  // game.
  GamePause::of(world()).hold(this);
  _cg = object().getComponent<engine::ui::UiGroup>();
  engine::ui::UiGroup* group = _cg.get();
  if (!group) return;
  // Without a curve, or with a duration of 0 or less, the panel appears at full alpha at once.
  if (!_fadeIn || _fadeDuration <= 0) {
    group->setAlpha(1);
    return;
  }
  // Sets the starting alpha here rather than leaving it to the glide's first step.
  group->setAlpha(_fadeIn->Value().evaluate(0));
  // The glide supplies the curve's time, not the alpha: at t = 0.5 the alpha is whatever the curve
  // gives at 0.5.
  _fade.To(0, 1, _fadeDuration, Quellan::WhileAlive(this, [](SettingsPanel& p, float t) {
             if (engine::ui::UiGroup* g = p._cg.get()) g->setAlpha(p._fadeIn->Value().evaluate(t));
           }));
}

void SettingsPanel::deactivated() {
  // Ends a fade still under way, so it does not go on changing the alpha of a closed panel.
  _fade.Stop();
  GamePause::of(world()).release(this);
}

void registerSettingsPanelTypes(engine::TypeRegistry& r) {
  // No field here is marked required, which is why show tests each reference before using it.
  r.component<GameSettings>("GameSettings")
      .field("_soundOn", &GameSettings::_soundOn)
      .field("_vibrationOn", &GameSettings::_vibrationOn)
      .field("_soundLabel", &GameSettings::_soundLabel)
      .field("_vibrationLabel", &GameSettings::_vibrationLabel)
      .field("_soundSwitch", &GameSettings::_soundSwitch)
      .field("_vibrationSwitch", &GameSettings::_vibrationSwitch)
      .field("_onColor", &GameSettings::_onColor)
      .field("_offColor", &GameSettings::_offColor)
      .op("ToggleSound", &GameSettings::ToggleSound)
      .op("ToggleVibration", &GameSettings::ToggleVibration);
  r.component<SettingsPanel>("SettingsPanel")
      .field("_fadeIn", &SettingsPanel::_fadeIn)
      .field("_fadeDuration", &SettingsPanel::_fadeDuration);
}

}  // namespace game
