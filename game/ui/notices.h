#pragma once
// Short-lived notices: a "+3" that pops up somewhere on the screen for every coin gain, the
// strength label over each enemy that fades out when the enemy goes down, generic fade-in and
// fade-out for UI groups, and world-space labels kept parallel to the screen.
//
// Fades and the pause of a floater are tweens and game timers, which outlive scenes: every step
// and timer callback that finds its component gone (a restart mid-fade) does nothing.
#include <string>
#include <vector>

#include "engine/data/wired_event.h"
#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/vcam/camera.h"
#include "game/core/channels.h"
#include "game/core/variables.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class Enemy;

// One reusable floating text: fades in, stays, fades out. Showing it again while it shows starts
// a new appearance; the older fades and pause keep running alongside.
class Floater : public engine::Component {
 public:
  Floater();

  void UpdateText(std::string text);
  void Show(float duration, float fadeIn, float fadeOut);

  void activated() override;

 private:
  friend void registerNoticeTypes(engine::TypeRegistry&);

  // The set trigger's handler: gone at once. Fades and the pause under way are left running.
  void Hide();
  void FadeInEnded();
  void FadeOut();
  std::string TimerName() const;
  void SetAlpha(float alpha);

  engine::Ref<engine::ui::Text> _text;
  engine::Ref<engine::ui::UiGroup> _group;
  TriggerChannelSO* _setTrigger = nullptr;
  float _duration = 0;  // seconds fully shown, written by Show
  float _fadeOut = 0;   // written by Show
  bool _isShown = false;
  // Tells apart floaters whose name paths agree, so no two ever share a timer name.
  unsigned _instance;
};

// Shows every coin gain on the next floater of its list, in turn.
class CoinUpdater : public engine::Component {
 public:
  // `change` is the new coin count minus the old one; spending and zero changes show nothing.
  void ShowChange(int change);

  void activated() override;

 private:
  friend void registerNoticeTypes(engine::TypeRegistry&);

  Quellan::IntSO* _coin = nullptr;
  std::vector<engine::Ref<Floater>> _floaters;
  int _indx = 0;  // the floater used next
};

// The strength label over one enemy: fades in each time the enemy's strength is set and out when
// it is defeated, then stays at alpha 0. It reads in whole numbers like the player's label: a
// strength fixed while the player's glides is fractional, and its decimals mean nothing to a
// player.
class EnemyStrengthIndicator : public engine::Component {
 public:
  void Show();
  void Defeat();

  void activated() override;

 private:
  friend void registerNoticeTypes(engine::TypeRegistry&);

  void SetAlpha(float alpha);

  engine::Ref<Enemy> _enemy;
  engine::Ref<engine::ui::Text> _text;
  float _duration = 0.5f;                // of each fade
  engine::Ref<engine::ui::UiGroup> _cg;  // found on the own object
  // Configured on the label, but the fades are plain linear glides.
  Quellan::AnimationCurveSO* _alphaAnim = nullptr;
  Quellan::AnimationCurveSO* _scaleAnim = nullptr;
};

// Fades its own object's UI group in.
class UIItemDisplayer : public engine::Component {
 public:
  void Show();

 private:
  friend void registerNoticeTypes(engine::TypeRegistry&);

  float _duration = 0.5f;
  engine::Ref<engine::ui::UiGroup> _cg;
};

// Fades its own object's UI group out, then raises OnEnd once.
class UIItemHider : public engine::Component {
 public:
  void Hide();

  engine::WiredEvent<> OnEnd;

 private:
  friend void registerNoticeTypes(engine::TypeRegistry&);

  float _duration = 0.5f;
  engine::Ref<engine::ui::UiGroup> _cg;
};

// Keeps a world-space label parallel to the screen: it takes the camera's forward rather than
// pointing at the camera, so labels across the screen do not fan out. The camera is the first
// active one before the first frame; with none there it stays without one.
class WorldCanvasFaceCamera : public engine::Component {
 public:
  void firstFrame() override;
  void everyFrame() override;

 private:
  engine::Ref<engine::Camera> _cam;
};

// Registers the components above; registerUiGameTypes calls it.
void registerNoticeTypes(engine::TypeRegistry& registry);

}  // namespace game
