/*
 * Forwards a configured sound request to the sound manager and exposes its fields and operation by
 * name.
 */
#include "game/audio/sound_play_channel.h"

#include "engine/data/registry.h"
#include "game/audio/sound_manager.h"

namespace game {

// Sound is a clip pointer, so this overload skips the lookup by name; with three channels,
// SoundChannel 9 plays on 2.
void SoundPlayChannelSO::Play() { SoundManager::Play(Sound, SoundChannel, Randomize, PitchMid, RandomRange, Volume); }

void registerSoundPlayChannel(engine::TypeRegistry& r) {
  r.asset<SoundPlayChannelSO>("SoundPlayChannelSO")
      .field("Sound", &SoundPlayChannelSO::Sound)
      .field("SoundChannel", &SoundPlayChannelSO::SoundChannel)
      .field("Randomize", &SoundPlayChannelSO::Randomize)
      .field("PitchMid", &SoundPlayChannelSO::PitchMid)
      .field("RandomRange", &SoundPlayChannelSO::RandomRange)
      .field("Volume", &SoundPlayChannelSO::Volume)
      .op("Play", &SoundPlayChannelSO::Play);
}

}  // namespace game
