#include "game/ui/notices.h"

#include <cmath>

#include "engine/data/registry.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/number_format.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_rect.h"
#include "game/combat/enemy.h"
#include "game/core/extensions.h"
#include "game/core/game_timer.h"
#include "game/core/tween.h"
#include "game/core/while_alive.h"

namespace game {

namespace {

// A coin notice keeps this far from the screen's sides and from its top and bottom, in units of its
// canvas (pixels of the reference screen), so it never covers the HUD at either end on any screen.
constexpr int kSideMargin = 200;
constexpr int kEndMargin = 500;
constexpr float kCoinShown = 0.5f;
constexpr float kCoinFadeIn = 0.2f;
constexpr float kCoinFadeOut = 0.2f;

// A random pixel along one screen axis, `margin` away from both ends. A screen too small to leave
// any room between the margins gets its middle.
int pickAlong(int extent, int margin) {
  if (extent - margin <= margin) return extent / 2;
  return engine::random::range(margin, extent - margin);
}

// Puts the object's pivot on a screen pixel, whatever its anchors and however its canvas scales.
// The transform gets the pixel too, so the object's position reads as where it shows.
void placeOnScreen(engine::SceneObject& object, int x, int y) {
  const engine::Vec2 pixel(static_cast<float>(x), static_cast<float>(y));
  object.transform().setPosition(engine::Vec3(pixel, 0));
  auto* rect = object.getComponent<engine::ui::UiRect>();
  if (!rect) return;
  engine::ui::Rect area{0, 0, static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
  float scale = 1;
  if (engine::Transform* parent = object.transform().parent()) {
    engine::ui::screenRectOf(parent->object(), area);  // the whole screen when the parent is not laid out
    if (auto* canvas = parent->object().getComponentInParent<engine::ui::Canvas>()) scale = canvas->scaleFactor();
  }
  const engine::Vec2 low = area.min() + rect->anchorMin * area.size();
  const engine::Vec2 high = area.min() + rect->anchorMax * area.size();
  const engine::Vec2 anchor = low + (high - low) * rect->pivot;
  rect->position = (pixel - anchor) / scale;
}

unsigned nextFloaterInstance() {
  static unsigned count = 0;
  return ++count;
}

}  // namespace

// --- Floater ------------------------------------------------------------------------------------

Floater::Floater() : _instance(nextFloaterInstance()) {}

void Floater::activated() { listen(_setTrigger, engine::bind<&Floater::Hide>(this)); }

void Floater::UpdateText(std::string text) {
  if (engine::ui::Text* t = _text.get()) t->setText(std::move(text));
}

void Floater::Show(float duration, float fadeIn, float fadeOut) {
  _duration = duration;
  _fadeOut = fadeOut;
  Quellan::Tween::Lerp(0, 1, fadeIn, Quellan::WhileAlive(this, [](Floater& f, float alpha) { f.SetAlpha(alpha); }),
                       Quellan::WhileAlive(this, [](Floater& f) { f.FadeInEnded(); }));
}

void Floater::FadeInEnded() {
  Quellan::GameTimer::CreateTimer(TimerName(), _duration, Quellan::WhileAlive(this, [](Floater& f) { f.FadeOut(); }));
}

void Floater::FadeOut() {
  Quellan::Tween::Lerp(1, 0, _fadeOut, Quellan::WhileAlive(this, [](Floater& f, float alpha) { f.SetAlpha(alpha); }));
}

void Floater::Hide() { SetAlpha(0); }

// The name path alone is not enough: two floaters of the same name under parents of the same
// names read alike, and cancelling one's pause by name would end the other's too.
std::string Floater::TimerName() const {
  return "Floater Timer - " + Quellan::Extensions::GetNamePath(object(), "_") + " #" + std::to_string(_instance);
}

void Floater::SetAlpha(float alpha) {
  if (engine::ui::UiGroup* group = _group.get()) group->setAlpha(alpha);
}

// --- CoinUpdater --------------------------------------------------------------------------------

void CoinUpdater::activated() { listen(_coin->OnChange, engine::bind<&CoinUpdater::ShowChange>(this)); }

void CoinUpdater::ShowChange(int change) {
  if (change < 1) return;
  const int count = static_cast<int>(_floaters.size());
  if (_indx < 0 || _indx >= count) _indx = 0;
  // A floater that has been destroyed keeps its turn in the rotation but shows nothing.
  if (Floater* floater = _floaters[static_cast<size_t>(_indx)].get()) {
    floater->UpdateText(engine::formatNumber(static_cast<double>(change), "+#;-#;0"));
    const auto* canvas = floater->object().getComponentInParent<engine::ui::Canvas>();
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    const engine::Vec2 units = canvas ? canvas->unitSize() : engine::Vec2(engine::Screen::width(), engine::Screen::height());
    const int x = static_cast<int>(std::lround(static_cast<float>(pickAlong(static_cast<int>(units.x), kSideMargin)) * scale));
    const int y = static_cast<int>(std::lround(static_cast<float>(pickAlong(static_cast<int>(units.y), kEndMargin)) * scale));
    placeOnScreen(floater->object(), x, y);
    floater->Show(kCoinShown, kCoinFadeIn, kCoinFadeOut);
  }
  _indx = _indx == count - 1 ? 0 : _indx + 1;
}

// --- EnemyStrengthIndicator ---------------------------------------------------------------------

// The enemy may go first (its label sits under it, and a restart takes both).
void EnemyStrengthIndicator::activated() {
  listen(_enemy, &Enemy::OnDefeat, engine::bind<&EnemyStrengthIndicator::Defeat>(this));
  listen(_enemy, &Enemy::OnStrengthSet, engine::bind<&EnemyStrengthIndicator::Show>(this));
}

void EnemyStrengthIndicator::Show() {
  if (!_cg.get()) return;
  engine::ui::Text* text = _text.get();
  if (Enemy* enemy = _enemy.get(); text && enemy) text->setText(engine::formatNumber(enemy->Strength(), "0"));
  Quellan::Tween::Lerp(0, 1, _duration, Quellan::WhileAlive(this, [](EnemyStrengthIndicator& i, float alpha) { i.SetAlpha(alpha); }));
}

void EnemyStrengthIndicator::Defeat() {
  if (!_cg.get()) return;
  Quellan::Tween::Lerp(1, 0, _duration, Quellan::WhileAlive(this, [](EnemyStrengthIndicator& i, float alpha) { i.SetAlpha(alpha); }));
}

void EnemyStrengthIndicator::SetAlpha(float alpha) {
  if (engine::ui::UiGroup* group = _cg.get()) group->setAlpha(alpha);
}

// --- UIItemDisplayer and UIItemHider ------------------------------------------------------------

void UIItemDisplayer::Show() {
  Quellan::Tween::Lerp(0, 1, _duration, Quellan::WhileAlive(this, [](UIItemDisplayer& d, float alpha) {
                         if (engine::ui::UiGroup* group = d._cg.get()) group->setAlpha(alpha);
                       }));
}

// OnEnd comes after the fade even when the group has gone meanwhile: what it starts (switching a
// panel off, say) must still happen.
void UIItemHider::Hide() {
  Quellan::Tween::Lerp(1, 0, _duration,
                       Quellan::WhileAlive(this,
                                           [](UIItemHider& h, float alpha) {
                                             if (engine::ui::UiGroup* group = h._cg.get()) group->setAlpha(alpha);
                                           }),
                       Quellan::WhileAlive(this, [](UIItemHider& h) { h.OnEnd.Invoke(); }));
}

// --- WorldCanvasFaceCamera ----------------------------------------------------------------------

void WorldCanvasFaceCamera::firstFrame() {
  const std::vector<engine::Camera*>& cameras = engine::Camera::all();
  _cam = cameras.empty() ? nullptr : cameras.front();
}

void WorldCanvasFaceCamera::everyFrame() {
  if (engine::Camera* cam = _cam.get()) transform().face(cam->transform().forward());
}

// --- registration -------------------------------------------------------------------------------

void registerNoticeTypes(engine::TypeRegistry& r) {
  r.component<Floater>("Floater")
      .field("_text", &Floater::_text)
      .required()
      .field("_group", &Floater::_group)
      .required()
      .field("_setTrigger", &Floater::_setTrigger)
      .required()
      .field("_duration", &Floater::_duration)
      .field("_fadeOut", &Floater::_fadeOut)
      .field("_isShown", &Floater::_isShown)
      .op("UpdateText", &Floater::UpdateText);
  r.component<CoinUpdater>("CoinUpdater")
      .field("_coin", &CoinUpdater::_coin)
      .required()
      .field("_floaters", &CoinUpdater::_floaters)
      .required()
      .op("ShowChange", &CoinUpdater::ShowChange);
  r.component<EnemyStrengthIndicator>("EnemyStrengthIndicator")
      .ownComponent(&EnemyStrengthIndicator::_cg)
      .field("_enemy", &EnemyStrengthIndicator::_enemy)
      .required()
      .field("_text", &EnemyStrengthIndicator::_text)
      .required()
      .field("_duration", &EnemyStrengthIndicator::_duration)
      .field("_alphaAnim", &EnemyStrengthIndicator::_alphaAnim)
      .field("_scaleAnim", &EnemyStrengthIndicator::_scaleAnim)
      .op("Show", &EnemyStrengthIndicator::Show)
      .op("Defeat", &EnemyStrengthIndicator::Defeat);
  r.component<UIItemDisplayer>("UIItemDisplayer")
      .ownComponent(&UIItemDisplayer::_cg)
      .required()
      .field("_duration", &UIItemDisplayer::_duration)
      .op("Show", &UIItemDisplayer::Show);
  r.component<UIItemHider>("UIItemHider")
      .ownComponent(&UIItemHider::_cg)
      .required()
      .field("_duration", &UIItemHider::_duration)
      .field("OnEnd", &UIItemHider::OnEnd)
      .op("Hide", &UIItemHider::Hide);
  r.component<WorldCanvasFaceCamera>("WorldCanvasFaceCamera");
}

}  // namespace game
