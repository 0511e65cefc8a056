#pragma once
// Sound effects by name or by clip, on a small fixed set of numbered channels owned by the one
// scene-wide sound manager. Anyone asks through the static operations:
//
//   SoundManager::Play("hit", 0, true, 1, 0.2f, 1);   // channel 0, pitch 1 +- 0.2, full volume
//
// A channel plays one clip at a time: asking again restarts it with the new clip, so two requests
// on one channel in a frame are heard as the second. Numbers past the last channel use the last
// one, negative numbers channel 0. Without a registered manager (while the level scene reloads)
// or without channels, nothing plays.
#include <string>
#include <vector>

#include "engine/audio/audio_channel.h"
#include "engine/audio/audio_clip.h"
#include "engine/scene/handle.h"
#include "game/audio/singleton.h"

namespace engine {
class TypeRegistry;
}

namespace game {

// One named sound of the manager's list: what the game asks for ("hit", "step") and the clip
// that answers.
struct AudioData {
  std::string Name;
  const engine::AudioClip* Clip = nullptr;
};

class SoundManager : public Singleton<SoundManager> {
 public:
  static void Play(const std::string& name);
  static void Play(const std::string& name, int channel);
  static void Play(const std::string& name, int channel, bool randomize, float pitchMid, float _randRange, float volume);
  static void Play(const engine::AudioClip* clip, int channel, bool randomize, float pitchMid, float _randRange, float volume);

  void created() override;

 private:
  friend void registerSoundManager(engine::TypeRegistry&);

  void PlayOnChannel(const engine::AudioClip* clip, int channel, bool randomize, float pitchMid, float randRange, float volume);
  void NumberChannels();

  engine::Ref<engine::AudioChannel> _source;  // configured for the scene's sake; nothing plays on it
  std::vector<engine::Ref<engine::AudioChannel>> _channels;
  std::vector<AudioData> _clips;
  float _randomizeRange = 0.3f;  // kept for old configurations: every request brings its own spread
};

void registerSoundManager(engine::TypeRegistry& registry);

}  // namespace game
