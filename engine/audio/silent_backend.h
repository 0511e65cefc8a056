#pragma once
// The backend of headless runs, tests and machines without a sound device. It plays nothing, but
// it keeps a play head per voice that advances with real time and the pitch, so isPlaying() ends
// when the clip would have, and it records every play request for tests to read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace engine {

class SilentBackend : public AudioBackend {
 public:
  struct Request {
    VoiceId voice = 0;
    const AudioClip* clip = nullptr;
    int channel = 0;
    float pitch = 1;
    float volume = 1;
    bool loop = false;
  };

  // Only the latest requests are kept, so a long run without a sound device does not grow
  // without bound; requestCount() still counts them all.
  static constexpr size_t kKeptRequests = 4096;

  SilentBackend();
  std::string_view name() const override { return "silent"; }
  void play(VoiceId voice, const PlayRequest& request) override;
  void stop(VoiceId voice) override;
  void setPitchAndVolume(VoiceId voice, float pitch, float volume) override;
  bool isPlaying(VoiceId voice) const override;
  void release(VoiceId voice) override;
  void update(double realDelta) override;
  void setMuted(bool muted) override { muted_ = muted; }
  void setPaused(bool paused) override;

  // Oldest first.
  const std::vector<Request>& requests() const { return requests_; }
  std::vector<Request> takeRequests();
  uint64_t requestCount() const { return requestCount_; }

  // How many voices are sounding, and where a voice's play head is, in seconds of the clip.
  int playingCount() const;
  double position(VoiceId voice) const;
  // What a voice plays (or last played), null for a voice never played.
  const AudioClip* clipOf(VoiceId voice) const;
  bool muted() const { return muted_; }
  // Held by a pause: still playing, its play head standing.
  bool isHeld(VoiceId voice) const;

 private:
  struct Voice {
    const AudioClip* clip = nullptr;
    double position = 0;
    float pitch = 1;
    float volume = 1;
    bool loop = false;
    bool playing = false;
    bool held = false;
  };
  Voice* find(VoiceId voice);
  const Voice* find(VoiceId voice) const;

  std::vector<Voice> voices_;  // by voice id; ids are small and reused
  std::vector<Request> requests_;
  uint64_t requestCount_ = 0;
  bool muted_ = false;
};

}  // namespace engine
