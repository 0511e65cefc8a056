#include "game/audio/sound_manager.h"

#include "engine/data/registry.h"
#include "engine/platform/random.h"

namespace game {

void SoundManager::Play(const std::string& name) { Play(name, 0, false, 1, 0.2f, 1); }

void SoundManager::Play(const std::string& name, int channel) { Play(name, channel, false, 1, 0.2f, 1); }

void SoundManager::Play(const std::string& name, int channel, bool randomize, float pitchMid, float _randRange, float volume) {
  SoundManager* self = Instance();
  if (!self) return;
  // Every entry of that name is started in turn on the same channel, so with duplicates the
  // last one is what is heard.
  for (const AudioData& entry : self->_clips) {
    if (entry.Name != name) continue;
    if (self->_channels.empty()) return;
    self->PlayOnChannel(entry.Clip, channel, randomize, pitchMid, _randRange, volume);
  }
}

void SoundManager::Play(const engine::AudioClip* clip, int channel, bool randomize, float pitchMid, float _randRange, float volume) {
  SoundManager* self = Instance();
  if (!self || self->_channels.empty()) return;
  self->PlayOnChannel(clip, channel, randomize, pitchMid, _randRange, volume);
}

void SoundManager::PlayOnChannel(const engine::AudioClip* clip, int channel, bool randomize, float pitchMid, float randRange,
                                 float volume) {
  const int count = static_cast<int>(_channels.size());
  if (channel >= count) channel = count - 1;
  if (channel < 0) channel = 0;
  engine::AudioChannel* target = _channels[static_cast<size_t>(channel)].get();
  if (!target) return;  // its object was destroyed under the manager
  target->index = channel;
  target->clip = clip;
  // Without randomizing the pitch is exactly 1: the centre only matters for the spread.
  target->pitch = randomize ? engine::random::range(pitchMid - randRange, pitchMid + randRange) : 1.0f;
  target->volume = volume;
  target->play();
}

void SoundManager::created() {
  Singleton<SoundManager>::created();
  if (Instance() == this) NumberChannels();
}

// The trace names a channel by its number in this list.
void SoundManager::NumberChannels() {
  for (size_t i = 0; i < _channels.size(); ++i)
    if (engine::AudioChannel* c = _channels[i].get()) c->index = static_cast<int>(i);
}

void registerSoundManager(engine::TypeRegistry& r) {
  r.record<AudioData>("AudioData").field("Name", &AudioData::Name).field("Clip", &AudioData::Clip);
  r.component<SoundManager>("SoundManager")
      .field("_source", &SoundManager::_source)
      .field("_channels", &SoundManager::_channels)
      .field("_clips", &SoundManager::_clips)
      .field("_randomizeRange", &SoundManager::_randomizeRange)
      // Wired events can ask for a named sound with the defaults of the shortest form.
      .opFn("Play", [](SoundManager&, const std::string& name) { SoundManager::Play(name); });
}

}  // namespace game
