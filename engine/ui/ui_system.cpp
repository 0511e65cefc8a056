#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/unseen.h"

namespace engine::ui {

namespace {

Canvas* canvasAbove(const SceneObject& o, std::vector<const SceneObject*>* chain) {
  for (const Transform* t = &o.transform(); t; t = t->parent()) {
    if (auto* c = t->object().getComponent<Canvas>()) return c;
    if (chain) chain->push_back(&t->object());
  }
  return nullptr;
}

// Sibling indices from the root down: comparing two of them orders objects as a depth-first walk
// (which is the order they are drawn in).
std::vector<int> walkKey(const SceneObject& o) {
  std::vector<int> key;
  for (const Transform* t = &o.transform(); t; t = t->parent()) key.push_back(t->siblingIndex());
  std::reverse(key.begin(), key.end());
  return key;
}

void walk(UiDrawList& list, SceneObject& o, const Rect& parentRect, float alpha, float scale) {
  if (!o.activeInHierarchy()) return;
  Rect rect = parentRect;
  // Layout and group first, whatever the component order, then the graphics in order.
  for (auto& c : o.components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* r = dynamic_cast<UiRect*>(c.get())) rect = r->resolve(parentRect, scale);
    else if (auto* g = dynamic_cast<UiGroup*>(c.get())) alpha *= g->alpha();
  }
  if (alpha <= 0) return;
  const bool wasUnseen = list.unseen();
  if (const auto* u = o.getComponent<Unseen>(); u && u->isActiveAndEnabled()) list.setUnseen(true);
  for (auto& c : o.components())
    if (c->isActiveAndEnabled())
      if (auto* g = dynamic_cast<Graphic*>(c.get())) g->draw(list, rect, alpha, scale);
  for (Transform* child : o.transform().children())
    if (!child->object().getComponent<Canvas>()) walk(list, child->object(), rect, alpha, scale);
  list.setUnseen(wasUnseen);
}

}  // namespace

float Canvas::scaleFactor() const {
  if (mode != CanvasMode::ScreenSpace) return 1.0f;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  if (referenceResolution.x > 0 && referenceResolution.y > 0 && w > 0 && h > 0) {
    const float byWidth = w / referenceResolution.x, byHeight = h / referenceResolution.y;
    switch (screenMatch) {
      case ScreenMatch::Expand: return std::min(byWidth, byHeight);
      case ScreenMatch::Shrink: return std::max(byWidth, byHeight);
      case ScreenMatch::Match: {
        // Geometric, so a screen twice as wide and half as high as the reference scales by 1 at
        // the halfway match, as it should.
        const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        return std::exp((1 - t) * std::log(byWidth) + t * std::log(byHeight));
      }
    }
  }
  return referenceHeight > 0 ? h / referenceHeight : 1.0f;
}

Vec2 Canvas::unitSize() const {
  const float s = scaleFactor();
  return Vec2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height())) / (s > 0 ? s : 1.0f);
}

void Canvas::activated() { UiSystem::of(world()).add(*this); }
void Canvas::deactivated() { UiSystem::of(world()).remove(*this); }
void Button::activated() { UiSystem::of(world()).add(*this); }
void Button::deactivated() {
  pressed_ = false;
  UiSystem::of(world()).remove(*this);
}

bool screenRectOf(const SceneObject& object, Rect& out) {
  if (!object.activeInHierarchy()) return false;
  std::vector<const SceneObject*> chain;
  const Canvas* canvas = canvasAbove(object, &chain);
  if (!canvas || !canvas->isActiveAndEnabled() || canvas->mode != CanvasMode::ScreenSpace) return false;
  const float scale = canvas->scaleFactor();
  Rect rect{0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (auto* r = (*it)->getComponent<UiRect>(); r && r->isActiveAndEnabled()) rect = r->resolve(rect, scale);
  out = rect;
  return true;
}

UiSystem& UiSystem::of(World& world) {
  if (auto* s = world.service<UiSystem>()) return *s;
  return world.addService<UiSystem>();
}

void UiSystem::add(Canvas& c) {
  c.slot_ = static_cast<int>(canvases_.size());
  canvases_.push_back(&c);
  canvasOrderDirty_ = true;
}

void UiSystem::remove(Canvas& c) {
  if (c.slot_ < 0) return;
  canvases_.erase(canvases_.begin() + c.slot_);
  for (size_t i = 0; i < canvases_.size(); ++i) canvases_[i]->slot_ = static_cast<int>(i);
  c.slot_ = -1;
}

void UiSystem::add(Button& b) {
  b.slot_ = static_cast<int>(buttons_.size());
  buttons_.push_back(&b);
}

void UiSystem::remove(Button& b) {
  if (b.slot_ < 0) return;
  const auto i = static_cast<size_t>(b.slot_);
  buttons_[i] = buttons_.back();
  buttons_[i]->slot_ = static_cast<int>(i);
  buttons_.pop_back();
  b.slot_ = -1;
}

void UiSystem::sortCanvases() {
  if (!canvasOrderDirty_) return;
  canvasOrderDirty_ = false;
  // Stable: canvases of one sort order keep the order they came alive in.
  std::stable_sort(canvases_.begin(), canvases_.end(), [](const Canvas* a, const Canvas* b) {
    const bool aw = a->mode == CanvasMode::WorldSpace, bw = b->mode == CanvasMode::WorldSpace;
    if (aw != bw) return aw;
    return a->sortOrder < b->sortOrder;
  });
  for (size_t i = 0; i < canvases_.size(); ++i) canvases_[i]->slot_ = static_cast<int>(i);
}

Button* UiSystem::topmostButtonAt(const Vec2& point) const {
  Button* best = nullptr;
  int bestOrder = 0;
  std::vector<int> bestKey;
  for (Button* b : buttons_) {
    if (!b->interactable || !b->isActiveAndEnabled()) continue;
    Rect r;
    if (!screenRectOf(b->object(), r) || !r.contains(point)) continue;
    const Canvas* canvas = canvasAbove(b->object(), nullptr);
    const int order = canvas ? canvas->sortOrder : 0;
    std::vector<int> key = walkKey(b->object());
    if (!best || order > bestOrder || (order == bestOrder && key > bestKey)) {
      best = b;
      bestOrder = order;
      bestKey = std::move(key);
    }
  }
  return best;
}

bool UiSystem::isOverButton(const Vec2& point) const { return topmostButtonAt(point) != nullptr; }

void UiSystem::inputStage() {
  PointerSample s;
  if (hasFed_) {
    s = fed_;
    hasFed_ = false;
  } else if (source_) {
    s = source_->sample();
  } else {
    return;
  }
  if (s.began) {
    if (Button* old = pressed_.get()) old->pressed_ = false;
    Button* hit = topmostButtonAt(s.position);
    pressed_ = hit;
    if (hit) hit->pressed_ = true;
  }
  if (s.cancelled) {
    if (Button* b = pressed_.get()) b->pressed_ = false;
    pressed_.reset();
  } else if (s.ended) {
    Button* b = pressed_.get();
    pressed_.reset();
    if (b) {
      b->pressed_ = false;
      Rect r;
      // Still under the finger, and still the topmost there: a panel that opened over it in the
      // meantime takes the release.
      if (b->interactable && b->isActiveAndEnabled() && screenRectOf(b->object(), r) && r.contains(s.position) &&
          topmostButtonAt(s.position) == b)
        b->onClick.Invoke();
    }
  }
}

void UiSystem::shutdown() {
  canvases_.clear();
  buttons_.clear();
  pressed_.reset();
  immediate_.clear();
}

void UiSystem::build(UiDrawList& list, const Mat4& viewProjection, const Vec3& eye, int width, int height) {
  sortCanvases();
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  // Labels in the world overlap one another as the things they label do: the farthest is drawn
  // first, so a nearer one covers it.
  worldOrder_.clear();
  for (Canvas* canvas : canvases_) {
    if (canvas->mode != CanvasMode::WorldSpace) continue;
    const Vec4 clip = viewProjection * Vec4(canvas->object().transform().position(), 1.0f);
    worldOrder_.emplace_back(clip.w, canvas);
  }
  std::stable_sort(worldOrder_.begin(), worldOrder_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [distance, canvas] : worldOrder_) {
    SceneObject& root = canvas->object();
    const Vec3 at = root.transform().position();
    const Vec4 clip = viewProjection * Vec4(at, 1.0f);
    if (clip.w <= 1e-4f) continue;  // behind the camera
    const Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
    if (ndc.x < -2 || ndc.x > 2 || ndc.y < -2 || ndc.y > 2) continue;
    const Vec2 centre((ndc.x * 0.5f + 0.5f) * w, (ndc.y * 0.5f + 0.5f) * h);
    // Pixels a world unit at this depth: the length of the y row of the view-projection is the
    // projection's y scale, whatever way the camera turns.
    const float yScale = glm::length(Vec3(viewProjection[0][1], viewProjection[1][1], viewProjection[2][1]));
    const float pixelsPerUnit = yScale * 0.5f * h / clip.w;
    const float scale = canvas->worldScale * pixelsPerUnit * root.transform().lossyScale().y;
    const Vec2 size = canvas->size * scale;
    // The label faces the screen, flat, at its root's depth brought half its height nearer the
    // camera: one standing on a floor or over a head is not cut by what it stands on, while
    // anything in front of it hides it.
    const Vec3 toEye = eye - at;
    const float along = glm::length(toEye);
    const float lift = 0.5f * canvas->size.y * canvas->worldScale * std::abs(root.transform().lossyScale().y);
    const Vec3 tested = along > 1e-4f ? at + toEye * (std::min(lift, 0.9f * along) / along) : at;
    const Vec4 testedClip = viewProjection * Vec4(tested, 1.0f);
    list.setDepth(testedClip.w > 1e-4f ? std::clamp(testedClip.z / testedClip.w, -1.0f, 1.0f) : -1.0f);
    walk(list, root, {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y}, 1.0f, scale);
  }
  list.clearDepth();
  for (Canvas* canvas : canvases_)
    if (canvas->mode == CanvasMode::ScreenSpace) walk(list, canvas->object(), {0, 0, w, h}, 1.0f, canvas->scaleFactor());
}

void label(const Rect& rect, std::string_view text, float fontSize, const Color& color, Alignment alignment) {
  World* world = World::current();
  if (!world) return;
  UiSystem& ui = UiSystem::of(*world);
  if (!ui.collectsImmediate()) return;
  TextStyle style;
  style.fontSize = fontSize;
  style.color = color;
  style.alignment = alignment;
  // Labels float over anything, so they always get a thin shadow to stay readable.
  style.shadow = Color(0, 0, 0, 0.45f);
  style.shadowOffset = {0, -std::max(1.0f, fontSize / 24.0f)};
  ui.immediate().text(rect, text, style, Font::defaultFont());
}

}  // namespace engine::ui
