/*
 * Sets the clock's target to 60 frames a second and keeps a running average of the real frame
 * time, which the overlay prints as milliseconds and rate. The overlay is drawn when either the
 * component's own flag or the program-wide one is on.
 */
#include "game/legacy/forced_framerate.h"

#include "engine/data/registry.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/number_format.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_system.h"

namespace game::legacy {

namespace {
bool g_forceShowFps = false;
}

void ForcedFramerate::SetShowFps(bool on) { g_forceShowFps = on; }
bool ForcedFramerate::ShowFpsForced() { return g_forceShowFps; }

void ForcedFramerate::firstFrame() { world().clock().setTargetFrameRate(60); }

// Each frame moves the average a tenth of the way to the newest value. From 0 with steady 20 ms
// frames it reads 2 ms, then 3.8 ms, and closes in on 20.
void ForcedFramerate::everyFrame() {
  // Unscaled, so a paused game still shows what the device is doing.
  deltaTime += (world().clock().realFrameTime() - deltaTime) * 0.1f;
}

std::string ForcedFramerate::OverlayText() const {
  return engine::formatComposite("{0:0.0} ms ({1:0.} fps)", {deltaTime * 1000.0, 1.0 / deltaTime});
}

engine::ui::Rect ForcedFramerate::OverlayRect() const {
  const int w = engine::Screen::width();
  const int h = engine::Screen::height();
  // Two percent of the height in whole pixels: 1920 gives 38, so the strip's lower edge is at
  // 1882.
  const int strip = h * 2 / 100;
  // Our pixels count from the bottom: the top strip starts one strip below the top edge.
  return {0.0f, static_cast<float>(h - strip), static_cast<float>(w), static_cast<float>(strip)};
}

void ForcedFramerate::immediateUi() {
  if (!showFps && !g_forceShowFps) return;
  const engine::ui::Rect r = OverlayRect();
  engine::ui::label(r, OverlayText(), r.height, engine::Color::white(), engine::ui::Alignment::TopLeft);
}

void DisableGO::SetGoToDisabled() { object().setActive(false); }

void registerForcedFramerate(engine::TypeRegistry& r) {
  r.component<ForcedFramerate>("ForcedFramerate").field("showFps", &ForcedFramerate::showFps);
  r.component<DisableGO>("DisableGO").op("SetGoToDisabled", &DisableGO::SetGoToDisabled);
}

}  // namespace game::legacy
