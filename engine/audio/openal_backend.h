#pragma once
// OpenAL Soft output: one source per voice, one buffer per clip, uploaded on the clip's first
// play and kept while the backend lives (clips live until exit, so nothing is uploaded twice).
//
// OpenAL has one current context per process, so only one of these can be open at a time; a
// second open() fails with a reason instead of stealing the first one's context.
#include <memory>
#include <string>

#include "engine/audio/audio_backend.h"

namespace engine {

class OpenAlBackend : public AudioBackend {
 public:
  // Opens `device` (an OpenAL device name; empty for the default output) and makes a context.
  // Returns null, with the reason in *why, when there is no device to open.
  static std::unique_ptr<OpenAlBackend> open(const std::string& device, std::string* why);
  ~OpenAlBackend() override;
  OpenAlBackend(const OpenAlBackend&) = delete;
  OpenAlBackend& operator=(const OpenAlBackend&) = delete;

  std::string_view name() const override { return "openal"; }
  void play(VoiceId voice, const PlayRequest& request) override;
  void stop(VoiceId voice) override;
  void setPitchAndVolume(VoiceId voice, float pitch, float volume) override;
  bool isPlaying(VoiceId voice) const override;
  void release(VoiceId voice) override;
  void setMuted(bool muted) override;
  void setPaused(bool paused) override;

  // The device's own name, as OpenAL reports it.
  const std::string& deviceName() const;
  // The OpenAL source of a voice (0 when it has none yet) and the buffer of a clip (0 when not
  // uploaded), for diagnostics and tests that query OpenAL themselves.
  unsigned sourceOf(VoiceId voice) const;
  unsigned bufferOf(const AudioClip& clip) const;

 private:
  // The OpenAL handles live in the .cpp, so that including this header does not pull in
  // <AL/al.h> (whose device and context types are spelled differently from version to version).
  struct State;
  explicit OpenAlBackend(std::unique_ptr<State> state);
  unsigned sourceFor(VoiceId voice);
  unsigned bufferFor(const AudioClip& clip);
  bool check(const char* what);

  std::unique_ptr<State> s_;
};

}  // namespace engine
