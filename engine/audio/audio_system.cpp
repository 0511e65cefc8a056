#include "engine/audio/audio_system.h"

#include <atomic>

#include "engine/audio/audio_channel.h"
#include "engine/audio/openal_backend.h"
#include "engine/platform/log.h"
#include "engine/platform/trace.h"

namespace engine {

namespace {
// Per process: a second world (or a second try) on the same deviceless machine has nothing new
// to say.
std::atomic<bool> g_warnedNoDevice{false};
}  // namespace

AudioSystem::AudioSystem(World& world) : world_(world) { useSilent(); }

AudioSystem::~AudioSystem() = default;

AudioSystem& AudioSystem::of(World& world) {
  if (AudioSystem* s = world.service<AudioSystem>()) return *s;
  return world.addService<AudioSystem>(world);
}

bool AudioSystem::useOpenAl(const std::string& device) {
  if (backend_->name() == "openal") return true;
  std::string why;
  auto openal = OpenAlBackend::open(device, &why);
  if (!openal) {
    if (!g_warnedNoDevice.exchange(true)) log::warning("audio: " + why + "; the game plays without sound");
    return false;
  }
  log::info("audio: playing through " + openal->deviceName());
  useBackend(std::move(openal));
  return true;
}

void AudioSystem::useSilent() { useBackend(std::make_unique<SilentBackend>()); }

void AudioSystem::useBackend(std::unique_ptr<AudioBackend> backend) {
  // The old backend goes first: an OpenAL device must be closed before another can take over.
  silent_ = nullptr;
  backend_.reset();
  backend_ = std::move(backend);
  silent_ = dynamic_cast<SilentBackend*>(backend_.get());
  if (muted_) backend_->setMuted(true);
  if (paused_) backend_->setPaused(true);
}

void AudioSystem::setMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  backend_->setMuted(muted);
  trace::Line("audio").add("muted", muted_).add("paused", paused_);
}

void AudioSystem::setPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  backend_->setPaused(paused);
  trace::Line("audio").add("muted", muted_).add("paused", paused_);
}

void AudioSystem::play(AudioChannel& c) {
  if (!c.clip) {
    stop(c);
    return;
  }
  if (!c.voice_) {
    if (!freeVoices_.empty()) {
      c.voice_ = freeVoices_.back();
      freeVoices_.pop_back();
    } else {
      c.voice_ = nextVoice_++;
    }
  }
  trace::Line("sound").add("name", c.clip->name()).add("channel", c.index).add("pitch", c.pitch).add("volume", c.volume);
  backend_->play(c.voice_, PlayRequest{c.clip, c.index, c.pitch, c.volume, c.loop});
}

void AudioSystem::stop(AudioChannel& c) {
  if (c.voice_) backend_->stop(c.voice_);
}

bool AudioSystem::isPlaying(const AudioChannel& c) const { return c.voice_ && backend_->isPlaying(c.voice_); }

void AudioSystem::pitchOrVolumeChanged(AudioChannel& c) {
  if (c.voice_) backend_->setPitchAndVolume(c.voice_, c.pitch, c.volume);
}

void AudioSystem::release(AudioChannel& c) {
  if (!c.voice_) return;
  backend_->release(c.voice_);
  freeVoices_.push_back(c.voice_);
  c.voice_ = 0;
}

void AudioSystem::animationStage(float) { backend_->update(world_.clock().realFrameTime()); }

void AudioSystem::shutdown() {
  // Channels are gone by now (scenes unload before services shut down); closing the device here
  // rather than in the destructor keeps the order of teardown the world's.
  useSilent();
}

}  // namespace engine
