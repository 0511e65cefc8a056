/*
 * Registers AudioChannel with the type registry, pairing each text name with a member; the strings
 * stand apart from the C++ names, so renaming a member leaves the registered name alone.
 */
#include "engine/audio/audio.h"

namespace engine {

void registerAudioTypes(TypeRegistry& r) {
  r.component<AudioChannel>("AudioChannel")
      .field("clip", &AudioChannel::clip)
      .field("pitch", &AudioChannel::pitch)
      .field("volume", &AudioChannel::volume)
      .field("loop", &AudioChannel::loop)
      .field("index", &AudioChannel::index)
      .op("Play", &AudioChannel::play)
      .op("Stop", &AudioChannel::stop)
      .op("PlayClip", &AudioChannel::playClip)
      .op("SetPitch", &AudioChannel::setPitch)
      .op("SetVolume", &AudioChannel::setVolume);
}

}  // namespace engine
