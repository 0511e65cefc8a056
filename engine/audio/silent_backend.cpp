/*
 * Imitates playback by arithmetic: play() resets a voice's slot and logs the request, update()
 * moves the heads and ends or wraps them at the clip's length, and the queries read the same
 * slots. Only play() adds slots, so other calls with an unknown id do nothing or return false,
 * zero or null.
 */
#include "engine/audio/silent_backend.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/audio/audio_clip.h"

namespace engine {

SilentBackend::SilentBackend() { requests_.reserve(kKeptRequests); }

// The pointer goes into voices_, so it must not be kept across a play(), which may reallocate the
// vector.
SilentBackend::Voice* SilentBackend::find(VoiceId voice) { return voice < voices_.size() ? &voices_[voice] : nullptr; }

const SilentBackend::Voice* SilentBackend::find(VoiceId voice) const { return voice < voices_.size() ? &voices_[voice] : nullptr; }

void SilentBackend::play(VoiceId voice, const PlayRequest& r) {
  if (voice >= voices_.size()) voices_.resize(voice + 1);
  Voice& v = voices_[voice];
  v.clip = r.clip;
  v.position = 0;
  v.pitch = r.pitch;
  v.volume = r.volume;
  v.loop = r.loop;
  // A playing voice has a clip; update() relies on this when it reads the length unchecked.
  v.playing = r.clip != nullptr;
  v.held = false;

  // Trimming before the push keeps the log within its reserved size: at 4096 entries the oldest
  // 2048 go, and the push makes 2049.
  if (requests_.size() == kKeptRequests) {
    // Dropping the older half at once keeps the cost per request constant on average.
    requests_.erase(requests_.begin(), requests_.begin() + kKeptRequests / 2);
  }
  requests_.push_back({voice, r.clip, r.channel, r.pitch, r.volume, r.loop});
  ++requestCount_;
}

void SilentBackend::stop(VoiceId voice) {
  if (Voice* v = find(voice)) {
    v->playing = false;
    v->held = false;
  }
}

void SilentBackend::setPaused(bool paused) {
  for (Voice& v : voices_) v.held = paused && v.playing;
}

bool SilentBackend::isHeld(VoiceId voice) const {
  const Voice* v = find(voice);
  return v && v->held;
}

void SilentBackend::setPitchAndVolume(VoiceId voice, float pitch, float volume) {
  if (Voice* v = find(voice)) {
    v->pitch = pitch;
    v->volume = volume;
  }
}

bool SilentBackend::isPlaying(VoiceId voice) const {
  const Voice* v = find(voice);
  return v && v->playing;
}

void SilentBackend::release(VoiceId voice) {
  if (Voice* v = find(voice)) *v = Voice{};
}

void SilentBackend::update(double realDelta) {
  for (Voice& v : voices_) {
    if (!v.playing || v.held) continue;
    // A device cannot play backwards or faster than it is fed either; a pitch of 0 holds the head.
    const double pitch = std::isfinite(v.pitch) ? std::max(0.0f, v.pitch) : 1.0;
    v.position += realDelta * pitch;
    const double length = v.clip->length();
    if (v.position < length) continue;
    // With a 2 s clip, a head reaching 2.2 wraps to 0.2 when looping, else parks at 2 and ends.
    // The length test keeps fmod from dividing by zero, so an empty looping clip ends too.
    if (v.loop && length > 0) {
      v.position = std::fmod(v.position, length);
    } else {
      v.position = length;
      v.playing = false;
    }
  }
}

std::vector<SilentBackend::Request> SilentBackend::takeRequests() {
  std::vector<Request> out;
  out.reserve(kKeptRequests);
  // The swap leaves an empty log with its capacity already reserved; requestCount_ keeps its
  // total.
  out.swap(requests_);
  return out;
}

int SilentBackend::playingCount() const {
  // Held voices count too, because a pause leaves playing set.
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.playing; }));
}

double SilentBackend::position(VoiceId voice) const {
  const Voice* v = find(voice);
  return v ? v->position : 0;
}

const AudioClip* SilentBackend::clipOf(VoiceId voice) const {
  const Voice* v = find(voice);
  return v ? v->clip : nullptr;
}

}  // namespace engine
