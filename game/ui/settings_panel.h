#pragma once
// The settings screen of both loops.
//
// GameSettings sits on an object that lives as long as the loop's scene: it puts the stored
// settings into effect when created, mirrors them into optional BoolSO variables and the panel's
// labels ("ON" / "OFF") and switch colours, flips them for the panel's buttons, and pauses the game while the window
// has lost the focus (engine/platform/focus.h).
//
// SettingsPanel sits on the panel's own object: the game is paused while that object is active,
// so opening the panel is switching it on and closing it switching it off, by whatever wired call
// or DisableGO the scene uses. It fades its UiGroup in along an optional AnimationCurveSO (time 0
// to 1 over _fadeDuration real seconds, value the alpha), since game time stands still behind it.
#include "engine/platform/focus.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/tween.h"
#include "game/core/variables.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class GameSettings : public engine::Component {
 public:
  void ToggleSound();
  void ToggleVibration();

  void created() override;
  void activated() override;
  void deactivated() override;

 private:
  friend void registerSettingsPanelTypes(engine::TypeRegistry&);
  void show();
  void focusChanged(bool focused);

  Quellan::BoolSO* _soundOn = nullptr;
  Quellan::BoolSO* _vibrationOn = nullptr;
  engine::Ref<engine::ui::Text> _soundLabel;
  engine::Ref<engine::ui::Text> _vibrationLabel;
  engine::Ref<engine::ui::Image> _soundSwitch;
  engine::Ref<engine::ui::Image> _vibrationSwitch;
  engine::Color _onColor{0.21f, 0.79f, 0.35f, 1};
  engine::Color _offColor{0.62f, 0.6f, 0.68f, 1};
  engine::focus::ListenerId focusListener_ = 0;
};

class SettingsPanel : public engine::Component {
 public:
  void activated() override;
  void deactivated() override;

 private:
  friend void registerSettingsPanelTypes(engine::TypeRegistry&);

  Quellan::AnimationCurveSO* _fadeIn = nullptr;
  float _fadeDuration = 0.25f;
  engine::Ref<engine::ui::UiGroup> _cg;
  Quellan::Glide _fade;
};

void registerSettingsPanelTypes(engine::TypeRegistry& registry);

}  // namespace game
