#pragma once
// The world's audio service: owns the output backend and hands each AudioChannel a voice on it.
//
// The backend is silent until the program asks for sound, so headless runs and tests never touch
// a sound device:
//   if (!headless) AudioSystem::of(world).useOpenAl();
// Without a device that call warns once (per process) and keeps the silent backend: the game
// runs the same with no sound card.
//
// Every play request writes a trace line, whatever the backend, with the values requested:
//   {"frame":12,"kind":"sound","name":"hit","channel":0,"pitch":1.07,"volume":1}
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/silent_backend.h"
#include "engine/scene/world.h"

namespace engine {

class AudioChannel;

class AudioSystem : public EngineService {
 public:
  explicit AudioSystem(World& world);
  ~AudioSystem() override;

  // The world's instance, added on first use.
  static AudioSystem& of(World& world);

  // Switches to OpenAL Soft on `device` (empty: the default output). False, with one warning per
  // process, when it cannot be opened; the current backend then stays.
  bool useOpenAl(const std::string& device = {});
  // A fresh silent backend, or any other (tests, tools). Sounds of the old backend stop; channels
  // keep their voices and play through the new one from their next play().
  void useSilent();
  void useBackend(std::unique_ptr<AudioBackend> backend);

  AudioBackend& backend() { return *backend_; }
  // The silent backend when it is the one in use, else null: what tests read requests from.
  SilentBackend* silent() { return silent_; }

  // The player's sound setting and the game's pause; both outlive a change of backend. Each change
  // is a trace line: {"frame":N,"kind":"audio","muted":true,"paused":false}.
  void setMuted(bool muted);
  void setPaused(bool paused);
  bool muted() const { return muted_; }
  bool paused() const { return paused_; }

  // What AudioChannel calls; the channel's own functions are the interface for everyone else.
  void play(AudioChannel& channel);
  void stop(AudioChannel& channel);
  bool isPlaying(const AudioChannel& channel) const;
  void pitchOrVolumeChanged(AudioChannel& channel);
  void release(AudioChannel& channel);

  // Advances the backend with the real frame time: sound does not pause with the game's clock.
  void animationStage(float frameTime) override;
  void shutdown() override;

 private:
  World& world_;
  std::unique_ptr<AudioBackend> backend_;
  SilentBackend* silent_ = nullptr;
  std::vector<VoiceId> freeVoices_;
  VoiceId nextVoice_ = 1;
  bool muted_ = false;
  bool paused_ = false;
};

}  // namespace engine
