/*
 * Each operation sends one fixed kind of pulse straight to the platform and keeps no state.
 */
#include "game/core/haptic_feedback.h"

#include "engine/data/registry.h"
#include "engine/platform/haptics.h"

namespace game {

void HapticFeedback::Light() { engine::haptics::pulse(engine::HapticPulse::Light); }
void HapticFeedback::Medium() { engine::haptics::pulse(engine::HapticPulse::Medium); }
void HapticFeedback::Success() { engine::haptics::pulse(engine::HapticPulse::Success); }

void registerHapticFeedback(engine::TypeRegistry& registry) {
  // Wired events find operations by these strings, so renaming one breaks scenes that use it.
  registry.component<HapticFeedback>("HapticFeedback")
      .op("Light", &HapticFeedback::Light)
      .op("Medium", &HapticFeedback::Medium)
      .op("Success", &HapticFeedback::Success);
}

}  // namespace game
