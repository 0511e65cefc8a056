#pragma once
// Numbers on the screen: a text that mirrors a shared variable, a strength label that glides
// between values, a count-up label, the final total, and the level progress with its bar. None of
// them owns game state; they read shared variables, listen to channels and glide with tweens.
//
// Fixed number texts: "0.##" for variables (2, 2.5, 2.46), "0" for the strength glide and "0."
// for the count-up (both whole numbers, 12.6 reads 13), plain decimal for integers.
//
// Glides can outlive their label (a restart within a count-up): a step that finds its component
// gone does nothing.
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/scene/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/channels.h"
#include "game/core/tween.h"
#include "game/core/variables.h"

namespace engine {
class TypeRegistry;
}

namespace game {

// Writes a prefix and the value of one variable. With both variables set the float one wins and
// the integer one is ignored altogether, neither shown nor heard.
class TextValueUpdater : public engine::Component {
 public:
  // Rebuilds the text from the variable as it is now.
  void SetText();

  void activated() override;
  void firstFrame() override;

 private:
  friend void registerValueDisplayTypes(engine::TypeRegistry&);

  // The change handlers; the text always comes from the current value.
  void SetText(int change);
  void SetText(float change);
  engine::Delegate<void(float)> FloatListener();
  engine::Delegate<void(int)> IntListener();

  engine::Ref<engine::ui::Text> _uiText;
  std::string _prefix;
  Quellan::FloatSO* _floatValue = nullptr;
  Quellan::IntSO* _intValue = nullptr;
};

// Shows the strength gliding to its new value over a second. A change that comes while a glide
// runs replaces it: the label glides on from the number it shows to the new value, so it keeps up
// with the strength and is written once a frame however often the strength moves.
class StrengthTextUpdater : public engine::Component {
 public:
  // `change` is the new value minus the old one, as the variable delivers it.
  void UpdateText(float change);

  void activated() override;
  void firstFrame() override;

 private:
  friend void registerValueDisplayTypes(engine::TypeRegistry&);

  engine::Ref<engine::ui::Text> _text;
  Quellan::FloatSO* _strength = nullptr;
  Quellan::Glide _tween;
};

// Counts its own object's text up from 0. A new count does not stop one under way.
class BuildUpToVal : public engine::Component {
 public:
  void Play(float end);
  // For wiring: the number, or a variable's value as it is at the call.
  void Play(int end);
  void Play(Quellan::IntSO* end);
  void Play(Quellan::FloatSO* end);

 private:
  friend void registerValueDisplayTypes(engine::TypeRegistry&);

  float _duration = 0.5f;
  engine::Ref<engine::ui::Text> _text;  // found on the own object, not configured
};

// The final score: the strength times the game multiplier, counted up.
class TotalPoints : public engine::Component {
 public:
  void SetText();

 private:
  friend void registerValueDisplayTypes(engine::TypeRegistry&);

  Quellan::FloatSO* _strength = nullptr;
  Quellan::FloatSO* _multiplier = nullptr;
  engine::Ref<BuildUpToVal> _buildUp;
};

// Rides along with the character and measures how far along the level it is by its own z, from
// the run's start until its end or failure. While measuring it writes the progress every frame,
// changed or not, so the progress variable's listeners hear every frame.
class ProgressionUpdater : public engine::Component {
 public:
  void StartUpdating() { _update = true; }
  void StopUpdating() { _update = false; }

  void activated() override;
  void everyFrame() override;

 private:
  friend void registerValueDisplayTypes(engine::TypeRegistry&);

  engine::Ref<engine::Transform> _transform;  // the own transform, taken at each activation
  Quellan::FloatSO* _levelLength = nullptr;
  Quellan::FloatSO* _progression = nullptr;
  TriggerChannelSO* _gameStart = nullptr;
  TriggerChannelSO* _gameEnd = nullptr;
  TriggerChannelSO* _gameFail = nullptr;
  bool _update = false;
};

// Drives a slider from the progress. It waits for the next change rather than reading the
// progress when activated.
class ProgressionDisplayer : public engine::Component {
 public:
  void OnChange(float change);

  void activated() override;

 private:
  friend void registerValueDisplayTypes(engine::TypeRegistry&);

  Quellan::FloatSO* _progression = nullptr;
  engine::Ref<engine::ui::Slider> _slider;
};

// Registers the components above; registerUiGameTypes calls it.
void registerValueDisplayTypes(engine::TypeRegistry& registry);

}  // namespace game
