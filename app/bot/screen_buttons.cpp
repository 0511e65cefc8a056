/*
 * Turns the live UI into what a person could act on. Components are collected from the world on
 * each call, then sifted by their screen rectangle and by the alpha multiplied up through their
 * ancestors. A button's role comes from the channels its click raises, and from names only when no
 * channel matches. Nothing is remembered between calls.
 */
#include "app/bot/screen_buttons.h"

#include <cctype>
#include <string>

#include "app/bot/world_view.h"
#include "engine/data/asset.h"
#include "engine/data/wired_event.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"

namespace app::bot {

namespace {

// Channels a screen button may raise, which say what the button is for.
constexpr const char* kNextLevel = "NextLevel";
constexpr const char* kRestartLevel = "RestartLevel";
constexpr const char* kRunStart = "RunStart";

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the unsigned step.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool contains(const std::string& haystack, std::initializer_list<const char*> needles) {
  for (const char* n : needles)
    if (haystack.find(n) != std::string::npos) return true;
  return false;
}

Role roleOf(const engine::ui::Button& b) {
  // What a button raises says what it is for, whatever it is called.
  for (const engine::WiredCall& call : b.onClick.calls()) {
    if (!call.asset) continue;
    const std::string& name = call.asset->assetName();
    if (name == kNextLevel) return Role::Next;
    if (name == kRestartLevel) return Role::Retry;
    if (name == kRunStart) return Role::Start;
  }
  std::string names = lower(b.object().name());
  if (const engine::Transform* parent = b.object().transform().parent()) {
    // The space stops the two names from forming a word across the join: "best" and "art" would
    // otherwise contain "start".
    names += ' ';
    names += lower(parent->object().name());
  }
  if (contains(names, {"next", "continue", "claim"})) return Role::Next;
  // Retry must be tested before Start, because "restart" contains "start".
  if (contains(names, {"retry", "restart", "again", "try"})) return Role::Retry;
  if (contains(names, {"start", "play", "tap"})) return Role::Start;
  return Role::None;
}

float alphaOf(const engine::SceneObject& o) {
  float a = 1;
  // Fades multiply, so two groups at 0.9 give 0.81, which visibleButtons turns away. Disabled
  // groups do not count.
  for (const engine::Transform* t = &o.transform(); t; t = t->parent())
    if (const auto* g = t->object().getComponent<engine::ui::UiGroup>(); g && g->isActiveAndEnabled()) a *= g->alpha();
  return a;
}

}  // namespace

std::vector<ScreenButton> visibleButtons(engine::World& world) {
  std::vector<engine::ui::Button*> all;
  collect(world, all);
  std::vector<ScreenButton> out;
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  for (engine::ui::Button* b : all) {
    if (!b->interactable || !b->isActiveAndEnabled()) continue;
    engine::ui::Rect r;
    if (!engine::ui::screenRectOf(b->object(), r) || r.width < 2 || r.height < 2) continue;
    // Only a rectangle wholly outside is dropped; a button partly over the edge stays in the list.
    if (r.x + r.width < 0 || r.y + r.height < 0 || r.x > w || r.y > h) continue;
    if (alphaOf(b->object()) < 0.9f) continue;
    out.push_back({b, r, roleOf(*b)});
  }
  return out;
}

bool startHint(engine::World& world, engine::Vec2& at) {
  std::vector<engine::ui::UiRect*> rects;
  collect(world, rects);
  for (engine::ui::UiRect* r : rects) {
    // The first match in collection order wins, judged by the object's own name without its
    // parent's. When nothing matches, `at` keeps the caller's value.
    if (!contains(lower(r->object().name()), {"hint", "tap", "start"})) continue;
    engine::ui::Rect rect;
    if (!engine::ui::screenRectOf(r->object(), rect) || alphaOf(r->object()) < 0.5f) continue;
    at = rect.center();
    return true;
  }
  return false;
}

}  // namespace app::bot
