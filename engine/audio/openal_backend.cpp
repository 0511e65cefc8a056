#include "engine/audio/openal_backend.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/platform/log.h"

namespace engine {

namespace {

std::atomic<bool> g_open{false};

// OpenAL rejects negative values (and NaN) with an error and keeps the old setting, which would
// leave the voice at whatever the previous sound used; the nearest valid value is closer to what
// was asked for.
float validPitch(float p) { return std::isfinite(p) ? std::max(0.0f, p) : 1.0f; }
float validGain(float g) { return std::isfinite(g) ? std::max(0.0f, g) : 0.0f; }

}  // namespace

struct OpenAlBackend::State {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::string deviceName;
  std::vector<ALuint> sources;                   // by voice id; 0 = none yet
  std::unordered_map<uint64_t, ALuint> buffers;  // by clip serial
  std::unordered_set<std::string> reported;
};

std::unique_ptr<OpenAlBackend> OpenAlBackend::open(const std::string& device, std::string* why) {
  auto say = [why](std::string text) {
    if (why) *why = std::move(text);
    return nullptr;
  };
  const std::string shown = device.empty() ? std::string("the default audio output") : "the audio output \"" + device + "\"";
  if (g_open.exchange(true)) return say("OpenAL is already in use by another audio system");

  auto s = std::make_unique<State>();
  s->device = alcOpenDevice(device.empty() ? nullptr : device.c_str());
  if (!s->device) {
    g_open = false;
    return say("cannot open " + shown);
  }
  s->context = alcCreateContext(s->device, nullptr);
  if (!s->context || !alcMakeContextCurrent(s->context)) {
    const ALCenum err = alcGetError(s->device);
    if (s->context) alcDestroyContext(s->context);
    alcCloseDevice(s->device);
    g_open = false;
    return say("cannot make an OpenAL context on " + shown + " (ALC error " + std::to_string(err) + ")");
  }
  if (const ALCchar* n = alcGetString(s->device, ALC_DEVICE_SPECIFIER)) s->deviceName = n;
  alGetError();  // start from a clean error state
  return std::unique_ptr<OpenAlBackend>(new OpenAlBackend(std::move(s)));
}

OpenAlBackend::OpenAlBackend(std::unique_ptr<State> state) : s_(std::move(state)) {}

OpenAlBackend::~OpenAlBackend() {
  // Sources first: a buffer still attached to a source cannot be deleted.
  for (ALuint src : s_->sources) {
    if (!src) continue;
    alSourceStop(src);
    alSourcei(src, AL_BUFFER, 0);
    alDeleteSources(1, &src);
  }
  for (auto& [serial, buffer] : s_->buffers) alDeleteBuffers(1, &buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(s_->context);
  alcCloseDevice(s_->device);
  g_open = false;
}

const std::string& OpenAlBackend::deviceName() const { return s_->deviceName; }

bool OpenAlBackend::check(const char* what) {
  const ALenum err = alGetError();
  if (err == AL_NO_ERROR) return true;
  // Once per kind of failure: a broken device would otherwise fill the log every frame.
  std::string key = std::string(what) + '/' + std::to_string(err);
  if (s_->reported.insert(key).second) {
    const ALchar* text = alGetString(err);
    log::warning(std::string("audio: OpenAL could not ") + what + ": " + (text ? text : "unknown error"));
  }
  return false;
}

unsigned OpenAlBackend::sourceFor(VoiceId voice) {
  if (voice >= s_->sources.size()) s_->sources.resize(voice + 1, 0);
  ALuint& src = s_->sources[voice];
  if (src) return src;
  alGenSources(1, &src);
  if (!check("make a source")) {
    src = 0;  // out of sources: this voice stays silent, the others play on
    return 0;
  }
  // Game sounds here are not placed in space: pinned to the listener, with no fall-off, they
  // sound the same wherever the camera is.
  alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(src, AL_POSITION, 0, 0, 0);
  alSourcef(src, AL_ROLLOFF_FACTOR, 0);
  check("set up a source");
  return src;
}

unsigned OpenAlBackend::bufferFor(const AudioClip& clip) {
  if (auto it = s_->buffers.find(clip.serial()); it != s_->buffers.end()) return it->second;
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  if (!check("make a buffer")) return 0;
  const ALenum format = clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
  const auto bytes = static_cast<ALsizei>(clip.samples().size() * sizeof(int16_t));
  alBufferData(buffer, format, clip.samples().data(), bytes, clip.rate());
  if (!check(("upload the clip \"" + clip.name() + "\"").c_str())) {
    alDeleteBuffers(1, &buffer);
    return 0;
  }
  s_->buffers.emplace(clip.serial(), buffer);
  return buffer;
}

void OpenAlBackend::play(VoiceId voice, const PlayRequest& r) {
  const ALuint src = sourceFor(voice);
  if (!src || !r.clip) return;
  const ALuint buffer = bufferFor(*r.clip);
  // A source's buffer can only be swapped while it is stopped; stopping first is also what makes
  // a second play on a sounding channel a restart rather than a no-op.
  alSourceStop(src);
  if (!buffer) return;
  alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcef(src, AL_PITCH, validPitch(r.pitch));
  alSourcef(src, AL_GAIN, validGain(r.volume));
  alSourcei(src, AL_LOOPING, r.loop ? AL_TRUE : AL_FALSE);
  alSourcePlay(src);
  check("start a sound");
}

void OpenAlBackend::stop(VoiceId voice) {
  if (const ALuint src = sourceOf(voice)) {
    alSourceStop(src);
    check("stop a sound");
  }
}

void OpenAlBackend::setPitchAndVolume(VoiceId voice, float pitch, float volume) {
  if (const ALuint src = sourceOf(voice)) {
    alSourcef(src, AL_PITCH, validPitch(pitch));
    alSourcef(src, AL_GAIN, validGain(volume));
    check("change a sound's pitch or volume");
  }
}

bool OpenAlBackend::isPlaying(VoiceId voice) const {
  const ALuint src = sourceOf(voice);
  if (!src) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(src, AL_SOURCE_STATE, &state);
  // Only a pause of ours pauses a source, and a held sound has not ended.
  return state == AL_PLAYING || state == AL_PAUSED;
}

void OpenAlBackend::setMuted(bool muted) {
  // The listener's gain scales every source, so each voice keeps its own volume for the unmute.
  alListenerf(AL_GAIN, muted ? 0.0f : 1.0f);
  check("mute or unmute the output");
}

void OpenAlBackend::setPaused(bool paused) {
  for (ALuint src : s_->sources) {
    if (!src) continue;
    ALint state = AL_STOPPED;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    if (paused && state == AL_PLAYING) alSourcePause(src);
    else if (!paused && state == AL_PAUSED) alSourcePlay(src);  // a paused source resumes where it was
  }
  check(paused ? "pause the sounds" : "resume the sounds");
}

void OpenAlBackend::release(VoiceId voice) {
  if (voice >= s_->sources.size() || !s_->sources[voice]) return;
  ALuint& src = s_->sources[voice];
  alSourceStop(src);
  alSourcei(src, AL_BUFFER, 0);
  alDeleteSources(1, &src);
  check("free a source");
  src = 0;
}

unsigned OpenAlBackend::sourceOf(VoiceId voice) const { return voice < s_->sources.size() ? s_->sources[voice] : 0; }

unsigned OpenAlBackend::bufferOf(const AudioClip& clip) const {
  auto it = s_->buffers.find(clip.serial());
  return it == s_->buffers.end() ? 0 : it->second;
}

}  // namespace engine
