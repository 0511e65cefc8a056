#pragma once
// What the audio system asks of an output: voices that each play one clip at a time. A voice is
// the backend side of one AudioChannel; its id is handed out by the audio system and stays the
// same when the system switches backends, so a backend creates whatever it needs for a voice
// (an OpenAL source) on first use and frees it at release().
#include <cstdint>
#include <string_view>

namespace engine {

class AudioClip;

using VoiceId = uint32_t;  // 0 is never a voice

struct PlayRequest {
  const AudioClip* clip = nullptr;  // never null when it reaches a backend
  int channel = 0;                  // the channel's number as its owner counts them
  float pitch = 1;                  // playback speed: 2 is an octave up and half as long
  float volume = 1;                 // linear gain, 1 as recorded
  bool loop = false;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual std::string_view name() const = 0;

  // Starts the clip from its beginning, replacing whatever the voice was playing.
  virtual void play(VoiceId voice, const PlayRequest& request) = 0;
  virtual void stop(VoiceId voice) = 0;
  // Changes a sounding voice without restarting it.
  virtual void setPitchAndVolume(VoiceId voice, float pitch, float volume) = 0;
  virtual bool isPlaying(VoiceId voice) const = 0;
  // The voice's channel is gone; the id may be handed out again.
  virtual void release(VoiceId voice) = 0;
  // Once a frame with the real (unscaled) time since the last: sound runs on while the game is
  // paused, and so does a simulated play head.
  virtual void update(double /*realDelta*/) {}
  // Every voice at once. Muted, the output is silent but voices run on, so unmuting joins them
  // where they are. Paused, the voices sounding now hold where they are until resumed; a voice
  // started while paused plays (a settings screen over a paused game still clicks).
  virtual void setMuted(bool /*muted*/) {}
  virtual void setPaused(bool /*paused*/) {}
};

}  // namespace engine
