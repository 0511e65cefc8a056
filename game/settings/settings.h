#pragma once
// The player's settings, shared by both loops: sound and vibration, on or off.
//
// Each lives in the preferences store under a key of its own, 1 for on and 0 for off, and is on
// when its key is absent or holds anything else. A change takes effect at once: sound off mutes
// the world's audio system, vibration off suppresses haptic pulses (engine/platform/haptics.h).
//
// Settings belong to the device, not to a playthrough: a player who erases the progress wants the
// levels and money gone, not the sound switched back on, so a full reset keeps them
// (eraseAllButSettings).
#include <string_view>

namespace engine {
class World;
}

namespace game::settings {

inline constexpr std::string_view kSoundKey = "SoundOn";
inline constexpr std::string_view kVibrationKey = "VibrationOn";

bool soundOn();
bool vibrationOn();
void setSoundOn(engine::World& world, bool on);
void setVibrationOn(bool on);
// Puts the stored settings into effect (at a loop's start).
void apply(engine::World& world);

// Erases every entry of the preferences store except the settings, and flushes.
void eraseAllButSettings();

}  // namespace game::settings
