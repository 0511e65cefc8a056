#include "game/ui/value_displays.h"

#include <algorithm>

#include "engine/data/registry.h"
#include "engine/platform/log.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/number_format.h"
#include "game/core/tween.h"
#include "game/core/while_alive.h"

namespace game {

namespace {

constexpr float kStrengthGlideSeconds = 1.0f;

constexpr void (TextValueUpdater::*kSetText)() = &TextValueUpdater::SetText;
constexpr void (BuildUpToVal::*kPlayFloat)(float) = &BuildUpToVal::Play;
constexpr void (BuildUpToVal::*kPlayInt)(int) = &BuildUpToVal::Play;
constexpr void (BuildUpToVal::*kPlayIntSO)(Quellan::IntSO*) = &BuildUpToVal::Play;
constexpr void (BuildUpToVal::*kPlayFloatSO)(Quellan::FloatSO*) = &BuildUpToVal::Play;

}  // namespace

// --- TextValueUpdater ---------------------------------------------------------------------------

engine::Delegate<void(float)> TextValueUpdater::FloatListener() {
  constexpr void (TextValueUpdater::*handler)(float) = &TextValueUpdater::SetText;
  return engine::Delegate<void(float)>::bind<handler>(this);
}

engine::Delegate<void(int)> TextValueUpdater::IntListener() {
  constexpr void (TextValueUpdater::*handler)(int) = &TextValueUpdater::SetText;
  return engine::Delegate<void(int)>::bind<handler>(this);
}

// An integer variable is not shown again on activation: its text waits for the next change,
// while a float variable's is refreshed at once.
void TextValueUpdater::activated() {
  if (_floatValue) {
    listen(_floatValue->OnChange, FloatListener());
    SetText();
  } else if (_intValue) {
    listen(_intValue->OnChange, IntListener());
  }
}

void TextValueUpdater::firstFrame() { SetText(); }

void TextValueUpdater::SetText(int /*change*/) { SetText(); }
void TextValueUpdater::SetText(float /*change*/) { SetText(); }

void TextValueUpdater::SetText() {
  std::string text;
  if (_floatValue) {
    text = _prefix + engine::formatNumber(_floatValue->Value(), "0.##");
  } else if (_intValue) {
    text = _prefix + engine::formatInteger(_intValue->Value());
  } else {
    engine::log::error("Can't set text! No variable so set.");
    return;
  }
  if (engine::ui::Text* ui = _uiText.get()) ui->setText(std::move(text));
}

// --- StrengthTextUpdater ------------------------------------------------------------------------

void StrengthTextUpdater::activated() { listen(_strength->OnChange, engine::bind<&StrengthTextUpdater::UpdateText>(this)); }

// A glide from the value to itself: shows the value as it is, the same way every change does.
void StrengthTextUpdater::firstFrame() { UpdateText(0); }

void StrengthTextUpdater::UpdateText(float change) {
  const float v = _strength->Value();
  // Before any glide has shown a number, the label still reads the value before this change.
  const float from = _tween.Shown().value_or(v - change);
  _tween.To(from, v, kStrengthGlideSeconds, Quellan::WhileAlive(this, [](StrengthTextUpdater& self, float shown) {
              if (engine::ui::Text* text = self._text.get()) text->setText(engine::formatNumber(shown, "0"));
            }));
}

// --- BuildUpToVal -------------------------------------------------------------------------------

void BuildUpToVal::Play(float end) {
  Quellan::Tween::Lerp(0, end, _duration, Quellan::WhileAlive(this, [](BuildUpToVal& self, float shown) {
                         if (engine::ui::Text* text = self._text.get()) text->setText(engine::formatNumber(shown, "0."));
                       }));
}

void BuildUpToVal::Play(int end) { Play(static_cast<float>(end)); }

// A wired call without its variable is a scene mistake; counting up to a made-up 0 would hide it.
void BuildUpToVal::Play(Quellan::IntSO* end) {
  if (!end) {
    engine::log::error("\"" + object().path() + "\": BuildUpToVal.Play was given no IntSO to count up to");
    return;
  }
  Play(static_cast<float>(end->Value()));
}

void BuildUpToVal::Play(Quellan::FloatSO* end) {
  if (!end) {
    engine::log::error("\"" + object().path() + "\": BuildUpToVal.Play was given no FloatSO to count up to");
    return;
  }
  Play(end->Value());
}

// --- TotalPoints --------------------------------------------------------------------------------

void TotalPoints::SetText() {
  BuildUpToVal* buildUp = _buildUp.get();
  if (!buildUp) return;
  buildUp->Play((*_strength * *_multiplier).Value());
}

// --- ProgressionUpdater -------------------------------------------------------------------------

void ProgressionUpdater::activated() {
  _transform = &transform();
  listen(_gameStart, engine::bind<&ProgressionUpdater::StartUpdating>(this));
  listen(_gameEnd, engine::bind<&ProgressionUpdater::StopUpdating>(this));
  listen(_gameFail, engine::bind<&ProgressionUpdater::StopUpdating>(this));
}

void ProgressionUpdater::everyFrame() {
  if (!_update) return;
  engine::Transform* t = _transform.get();
  if (!t) return;
  const float z = t->position().z;
  const float length = _levelLength->Value();
  // A level without length has nothing to divide by (0 / 0 would write NaN into the bar): the
  // character is either at its end or not yet.
  float p = length > 0 ? z / length : (z >= length ? 1.0f : 0.0f);
  p = p < 0 ? 0 : std::min(p, 1.0f);
  _progression->Value(p);
}

// --- ProgressionDisplayer -----------------------------------------------------------------------

void ProgressionDisplayer::activated() { listen(_progression->OnChange, engine::bind<&ProgressionDisplayer::OnChange>(this)); }

void ProgressionDisplayer::OnChange(float /*change*/) {
  engine::ui::Slider* slider = _slider.get();
  if (!slider) return;
  slider->setValue(_progression->Value());
}

// --- registration -------------------------------------------------------------------------------

// Operations callable by name take one argument at most, and a name finds one form only, so each
// form of Play has a name of its own.
void registerValueDisplayTypes(engine::TypeRegistry& r) {
  r.component<TextValueUpdater>("TextValueUpdater")
      .field("_uiText", &TextValueUpdater::_uiText)
      .required()
      .field("_prefix", &TextValueUpdater::_prefix)
      .field("_floatValue", &TextValueUpdater::_floatValue)
      .field("_intValue", &TextValueUpdater::_intValue)
      .op("SetText", kSetText);
  r.component<StrengthTextUpdater>("StrengthTextUpdater")
      .field("_text", &StrengthTextUpdater::_text)
      .required()
      .field("_strength", &StrengthTextUpdater::_strength)
      .required()
      .op("UpdateText", &StrengthTextUpdater::UpdateText);
  r.component<BuildUpToVal>("BuildUpToVal")
      .ownComponent(&BuildUpToVal::_text)
      .required()
      .field("_duration", &BuildUpToVal::_duration)
      .op("Play", kPlayFloat)
      .op("PlayInt", kPlayInt)
      .op("PlayIntSO", kPlayIntSO)
      .op("PlayFloatSO", kPlayFloatSO);
  r.component<TotalPoints>("TotalPoints")
      .field("_strength", &TotalPoints::_strength)
      .required()
      .field("_multiplier", &TotalPoints::_multiplier)
      .required()
      .field("_buildUp", &TotalPoints::_buildUp)
      .required()
      .op("SetText", &TotalPoints::SetText);
  r.component<ProgressionUpdater>("ProgressionUpdater")
      .field("_levelLength", &ProgressionUpdater::_levelLength)
      .required()
      .field("_progression", &ProgressionUpdater::_progression)
      .required()
      .field("_gameStart", &ProgressionUpdater::_gameStart)
      .required()
      .field("_gameEnd", &ProgressionUpdater::_gameEnd)
      .required()
      .field("_gameFail", &ProgressionUpdater::_gameFail)
      .required()
      .op("StartUpdating", &ProgressionUpdater::StartUpdating)
      .op("StopUpdating", &ProgressionUpdater::StopUpdating);
  r.component<ProgressionDisplayer>("ProgressionDisplayer")
      .field("_progression", &ProgressionDisplayer::_progression)
      .required()
      .field("_slider", &ProgressionDisplayer::_slider)
      .required()
      .op("OnChange", &ProgressionDisplayer::OnChange);
}

}  // namespace game
