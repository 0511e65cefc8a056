#pragma once
// Haptic pulses: the short buzzes that confirm a pickup, a hit or a win. A pulse is always traced
// ({"frame":N,"kind":"haptic","pulse":"light"}) and recorded, and goes to the rumble that the
// program installs when it has a device for it (the window layer: a gamepad's rumble). Without
// one it is only traced and recorded; the game never depends on it being felt.
//
// Main thread, like the game code that sends pulses.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace engine {

enum class HapticPulse { Light, Medium, Success };

namespace haptics {

// "light", "medium", "success": the spelling the trace uses.
std::string_view pulseName(HapticPulse pulse);

void pulse(HapticPulse pulse);

// The player's vibration setting. While suppressed a pulse is neither felt nor recorded; its trace
// line says so ({"frame":N,"kind":"haptic","pulse":"light","suppressed":true}), so a run read
// from its trace still shows what the game asked for.
void setSuppressed(bool suppressed);
bool suppressed();

// How a pulse should feel on a two-motor rumble, so every device layer maps them alike:
// motor strengths 0..1 and a length. Success is the longest and strongest of the three.
struct RumbleShape {
  float lowMotor;
  float highMotor;
  uint32_t milliseconds;
};
RumbleShape shapeOf(HapticPulse pulse);

// Receives every pulse; empty for none. Install it at start-up and remove it before what it calls
// goes away (the gamepad is closed).
using Rumble = std::function<void(HapticPulse)>;
void setRumble(Rumble rumble);

// The recorded pulses, oldest first, and forgets them. Only the latest kKept are held, so a long
// session does not grow without bound.
inline constexpr size_t kKept = 1024;
std::vector<HapticPulse> takeRecorded();

}  // namespace haptics
}  // namespace engine
