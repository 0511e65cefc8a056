#include "engine/audio/audio_channel.h"

#include "engine/audio/audio_system.h"
#include "engine/scene/scene_object.h"

namespace engine {

void AudioChannel::play() {
  if (!isActiveAndEnabled()) return;
  AudioSystem::of(world()).play(*this);
}

void AudioChannel::stop() {
  if (!voice_) return;
  if (AudioSystem* s = world().service<AudioSystem>()) s->stop(*this);
}

bool AudioChannel::isPlaying() const {
  if (!voice_) return false;
  AudioSystem* s = world().service<AudioSystem>();
  return s && s->isPlaying(*this);
}

void AudioChannel::setPitch(float p) {
  pitch = p;
  if (AudioSystem* s = voice_ ? world().service<AudioSystem>() : nullptr) s->pitchOrVolumeChanged(*this);
}

void AudioChannel::setVolume(float v) {
  volume = v;
  if (AudioSystem* s = voice_ ? world().service<AudioSystem>() : nullptr) s->pitchOrVolumeChanged(*this);
}

// A channel on a switched-off object falls silent, and is silent again when switched back on:
// it does not resume where it was.
void AudioChannel::deactivated() { stop(); }

void AudioChannel::destroyed() {
  if (!voice_) return;
  if (AudioSystem* s = world().service<AudioSystem>()) s->release(*this);
}

}  // namespace engine
