#include "engine/audio/audio_clip.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <map>
#include <stdexcept>
#include <system_error>

#include "engine/data/content.h"

namespace engine {

namespace {

std::atomic<uint64_t> g_nextSerial{1};

// Clips live until exit: components and backends keep plain pointers to them.
std::map<std::string, std::unique_ptr<AudioClip>, std::less<>>& cache() {
  static auto* clips = new std::map<std::string, std::unique_ptr<AudioClip>, std::less<>>;
  return *clips;
}

bool validName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

[[noreturn]] void fail(const std::string& shown, const std::string& problem) {
  throw std::runtime_error(shown + ": " + problem);
}

struct WavBuffer {
  Uint8* data = nullptr;
  ~WavBuffer() { SDL_FreeWAV(data); }
};

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<int16_t> samples, int channels, int rate)
    : name_(std::move(name)), samples_(std::move(samples)), channels_(channels), rate_(rate),
      serial_(g_nextSerial.fetch_add(1, std::memory_order_relaxed)) {
  if (channels_ < 1 || channels_ > 2) throw std::invalid_argument("a clip has one or two channels");
  if (rate_ <= 0) throw std::invalid_argument("a clip's sample rate must be positive");
  // A partial frame at the end would shift every later channel by one sample.
  samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

std::unique_ptr<AudioClip> AudioClip::loadFile(const std::filesystem::path& file, std::string name,
                                               const std::string& shownAs) {
  const std::string shown = shownAs.empty() ? file.string() : shownAs;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) fail(shown, std::filesystem::exists(file, ec) ? "not a file" : "no such file");

  SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
  if (!rw) fail(shown, std::string("cannot open the file: ") + SDL_GetError());
  SDL_AudioSpec spec;
  WavBuffer wav;
  Uint32 bytes = 0;
  // freesrc = 1: SDL closes the file whether or not the load succeeds.
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &wav.data, &bytes)) fail(shown, std::string("not a readable WAV file: ") + SDL_GetError());
  if (spec.channels < 1 || spec.freq <= 0) fail(shown, "the WAV header has no channels or no sample rate");

  // Everything becomes 16-bit at the file's own rate: that is what every OpenAL device takes, and
  // resampling is the mixer's job, done better at play time.
  const int outChannels = spec.channels > 2 ? 2 : spec.channels;
  SDL_AudioCVT cvt;
  const int needed = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS,
                                       static_cast<Uint8>(outChannels), spec.freq);
  if (needed < 0) fail(shown, std::string("unsupported sample format: ") + SDL_GetError());

  std::vector<int16_t> samples;
  if (needed == 0) {
    samples.resize(bytes / sizeof(int16_t));
    std::memcpy(samples.data(), wav.data, samples.size() * sizeof(int16_t));
  } else {
    std::vector<Uint8> work(static_cast<size_t>(bytes) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(work.data(), wav.data, bytes);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(bytes);
    if (SDL_ConvertAudio(&cvt) != 0) fail(shown, std::string("cannot convert the samples: ") + SDL_GetError());
    samples.resize(static_cast<size_t>(cvt.len_cvt) / sizeof(int16_t));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(int16_t));
  }
  return std::make_unique<AudioClip>(std::move(name), std::move(samples), outChannels, spec.freq);
}

const AudioClip& AudioClip::get(std::string_view name) {
  auto& clips = cache();
  if (auto it = clips.find(name); it != clips.end()) return *it->second;
  if (!validName(name))
    throw std::runtime_error("no sound clip named \"" + std::string(name) +
                             "\": a clip name is a file stem in content/sounds/ (letters, digits, '_', '-', '.')");
  const std::string file = std::string(name) + ".wav";
  auto clip = loadFile(content::root() / "sounds" / file, std::string(name), "content/sounds/" + file);
  const AudioClip& ref = *clip;
  clips.emplace(std::string(name), std::move(clip));
  return ref;
}

bool AudioClip::isLoaded(std::string_view name) { return cache().find(name) != cache().end(); }

void FieldCodec<const AudioClip*>::read(const Json& j, const AudioClip*& out, LoadContext& ctx) {
  out = nullptr;
  if (j.is_null()) return;
  const Json* name = &j;
  if (j.is_object()) {
    if (j.size() != 1 || !j.contains("clip")) ctx.fail("expected a clip name, {\"clip\": name} or null, got an object without a lone \"clip\" key");
    name = &j.at("clip");
  }
  if (!name->is_string()) ctx.fail("expected a clip name, {\"clip\": name} or null, got " + jsonKindName(*name));
  try {
    out = &AudioClip::get(name->get_ref<const std::string&>());
  } catch (const std::runtime_error& e) {
    ctx.fail(e.what());
  }
}

}  // namespace engine
