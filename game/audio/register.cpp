/*
 * Gathers the audio registrations into one call, passing the same registry to each in turn.
 */
#include "game/audio/register.h"

#include "engine/data/registry.h"
#include "game/audio/sound_manager.h"
#include "game/audio/sound_play_channel.h"

namespace game {

void registerAudioGameTypes(engine::TypeRegistry& registry) {
  registerSoundManager(registry);
  registerSoundPlayChannel(registry);
}

}  // namespace game
