#pragma once
// The UI service: keeps the live canvases and buttons, lays the UI out and turns it into one draw
// list a frame for the renderer, runs buttons from the pointer, and collects immediate-mode labels.
//
// The pointer comes from a PointerSource. The engine's input layer provides the touch screen's
// (connectTouchToUi, engine/input/touch_ui.h); tests and tools can feed samples by hand.
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/math.h"
#include "engine/scene/handle.h"
#include "engine/scene/world.h"
#include "engine/ui/draw_list.h"

namespace engine::ui {

class Button;
class Canvas;

// The primary pointer as the UI needs it for one frame.
struct PointerSample {
  bool down = false;       // touching (or the left button is held)
  bool began = false;      // went down this frame
  bool ended = false;      // went up this frame
  bool cancelled = false;  // the system took the touch away
  Vec2 position{0, 0};     // pixels, origin bottom-left
};

class PointerSource {
 public:
  virtual ~PointerSource() = default;
  virtual PointerSample sample() = 0;
};

class UiSystem : public EngineService {
 public:
  static UiSystem& of(World& world);

  // The pointer the buttons read; nullptr (the default) means none, or hand-fed samples.
  void setPointerSource(PointerSource* source) { source_ = source; }
  PointerSource* pointerSource() const { return source_; }
  // A sample for the next input stage, instead of the source's.
  void feedPointer(const PointerSample& sample) {
    fed_ = sample;
    hasFed_ = true;
  }
  // True when an interactable button is under this screen point: game code that reads taps on
  // the whole screen leaves such taps to the UI.
  bool isOverButton(const Vec2& point) const;

  void inputStage() override;
  void shutdown() override;

  // The retained UI of this frame: world-space canvases first, projected with `viewProjection`
  // from a camera at `eye`, the farthest first and each tested against the world's depth; then
  // screen-space ones by sort order, over everything.
  void build(UiDrawList& list, const Mat4& viewProjection, const Vec3& eye, int width, int height);

  // Immediate-mode labels of this frame. They are only kept while a renderer draws.
  void setCollectImmediate(bool on) { collectImmediate_ = on; }
  bool collectsImmediate() const { return collectImmediate_; }
  UiDrawList& immediate() { return immediate_; }

  // Called by the canvases and buttons themselves.
  void add(Canvas& c);
  void remove(Canvas& c);
  void add(Button& b);
  void remove(Button& b);
  const std::vector<Canvas*>& canvases() const { return canvases_; }

 private:
  Button* topmostButtonAt(const Vec2& point) const;
  void sortCanvases();

  std::vector<Canvas*> canvases_;
  std::vector<std::pair<float, Canvas*>> worldOrder_;  // this frame's world canvases by distance
  std::vector<Button*> buttons_;
  bool canvasOrderDirty_ = false;
  PointerSource* source_ = nullptr;
  PointerSample fed_;
  bool hasFed_ = false;
  Ref<Button> pressed_;
  UiDrawList immediate_;
  bool collectImmediate_ = false;
};

// Draws a text for this frame only; call it from Component::immediateUi(). `rect` is in pixels,
// origin bottom-left.
void label(const Rect& rect, std::string_view text, float fontSize, const Color& color, Alignment alignment = Alignment::Center);

}  // namespace engine::ui
