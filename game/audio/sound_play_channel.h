#pragma once
// One prepared sound request as a data asset, so the scene configuration can wire a complete
// request (clip, channel, pitch and volume) to any event without code.
#include "engine/audio/audio_clip.h"
#include "engine/data/asset.h"

namespace engine {
class TypeRegistry;
}

namespace game {

class SoundPlayChannelSO : public engine::Asset {
 public:
  const engine::AudioClip* Sound = nullptr;
  int SoundChannel = 0;
  bool Randomize = false;
  float PitchMid = 1;
  float RandomRange = 0.2f;
  float Volume = 1;

  void Play();
};

void registerSoundPlayChannel(engine::TypeRegistry& registry);

}  // namespace game
