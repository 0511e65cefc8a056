#pragma once
// One audio channel: plays one clip at a time. play() starts the configured clip from the top,
// replacing whatever the channel was playing, so two plays in one frame are heard as the second.
// The channel keeps its clip, pitch and volume between plays.
//
// Configured fields (JSON names as here):
//   "clip"   the clip (see audio_clip.h for its forms)
//   "pitch"  playback speed, 1 as recorded
//   "volume" linear gain, 1 as recorded
//   "loop"   start again at the end until stopped
//   "index"  the channel's number as its owner counts channels, for the trace
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/scene/component.h"

namespace engine {

class AudioChannel : public Component {
 public:
  const AudioClip* clip = nullptr;
  float pitch = 1;
  float volume = 1;
  bool loop = false;
  // The owner (the game's sound manager) numbers its channels and writes the number here; -1
  // reads as "not numbered by anyone" in the trace.
  int index = -1;

  // Writes a "sound" trace line and starts the clip. Without a clip it only stops the channel;
  // on a channel that is not active and enabled it does nothing, as a switched-off speaker would.
  void play();
  void playClip(const AudioClip* c) {
    clip = c;
    play();
  }
  void stop();
  bool isPlaying() const;
  // Change a sounding channel on the fly; the next play() uses them too.
  void setPitch(float p);
  void setVolume(float v);

  VoiceId voice() const { return voice_; }

  void deactivated() override;
  void destroyed() override;

 private:
  friend class AudioSystem;
  VoiceId voice_ = 0;  // handed out by the audio system on first play
};

}  // namespace engine
