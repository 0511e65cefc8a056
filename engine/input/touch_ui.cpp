/*
 * Presents the primary touch to the UI as its pointer, and tells game code whether a new press
 * missed the buttons. Both read the state the touch screen last settled, not raw events.
 */
#include "engine/input/touch_ui.h"

#include "engine/input/touch_screen.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// The touch screen's primary touch, as the UI's buttons read it.
class TouchPointer final : public EngineService, public ui::PointerSource {
 public:
  explicit TouchPointer(TouchScreen& touch) : touch_(touch) {}
  ui::PointerSample sample() override {
    const TouchState& t = touch_.primaryTouch();
    ui::PointerSample s;
    s.began = t.phase == TouchPhase::Began;
    s.ended = t.phase == TouchPhase::Ended;
    s.cancelled = t.phase == TouchPhase::Canceled;
    // False in the frame of a lift, when ended or cancelled is true instead.
    s.down = t.isInProgress();
    s.position = t.position;
    return s;
  }

 private:
  TouchScreen& touch_;
};

}  // namespace

void connectTouchToUi(World& world) {
  if (world.service<TouchPointer>()) return;
  TouchScreen& touch = TouchScreen::of(world);
  ui::UiSystem& ui = ui::UiSystem::of(world);
  ui.setPointerSource(&world.addService<TouchPointer>(touch));
}

bool pressBeganOffButtons(World& world) {
  const TouchScreen& touch = TouchScreen::of(world);
  // Only the primary touch counts, so a second finger's press gives false.
  if (!touch.pressBeganThisFrame()) return false;
  return !ui::UiSystem::of(world).isOverButton(touch.primaryTouch().position);
}

}  // namespace engine
