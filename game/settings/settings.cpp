/*
 * Keeps two on/off flags in the preferences store and passes their inverse on, as muted to the
 * audio system and as suppressed to the haptics. The setters store first and then switch the
 * output, while apply only reads.
 */
#include "game/settings/settings.h"

#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/platform/haptics.h"
#include "engine/platform/prefs.h"

namespace game::settings {

namespace {

bool read(std::string_view key) { return engine::prefs().getInt(key, 1) != 0; }

// Written only when it changes: every set is a traced write and marks the store for a flush.
void write(std::string_view key, bool on) {
  engine::Preferences& store = engine::prefs();
  // An absent key is written even for the default of on; the fallback of -1 matches neither 1 nor
  // 0.
  if (store.hasKey(key) && store.getInt(key, -1) == (on ? 1 : 0)) return;
  store.setInt(key, on ? 1 : 0);
}

}  // namespace

bool soundOn() { return read(kSoundKey); }
bool vibrationOn() { return read(kVibrationKey); }

void setSoundOn(engine::World& world, bool on) {
  write(kSoundKey, on);
  engine::AudioSystem::of(world).setMuted(!on);
}

void setVibrationOn(bool on) {
  write(kVibrationKey, on);
  engine::haptics::setSuppressed(!on);
}

void apply(engine::World& world) {
  engine::AudioSystem::of(world).setMuted(!soundOn());
  engine::haptics::setSuppressed(!vibrationOn());
}

void eraseAllButSettings() {
  engine::Preferences& store = engine::prefs();
  struct Kept {
    std::string_view key;
    bool present;
    int value;
  };
  std::vector<Kept> kept;
  // The values must be copied before eraseAll. A key that was absent stays absent, and a stored 5
  // comes back as 5, not as 1.
  for (std::string_view key : {kSoundKey, kVibrationKey}) kept.push_back({key, store.hasKey(key), store.getInt(key, 1)});
  store.eraseAll();
  for (const Kept& k : kept)
    if (k.present) store.setInt(k.key, k.value);
  store.flush();
}

}  // namespace game::settings
