#include "engine/audio/wav_file.h"

#include <SDL.h>

#include <cstring>
#include <stdexcept>

namespace engine {

namespace {

[[noreturn]] void fail(const std::string& shown, const std::string& problem) { throw std::runtime_error(shown + ": " + problem); }

struct WavBuffer {
  Uint8* data = nullptr;
  ~WavBuffer() { SDL_FreeWAV(data); }
};

}  // namespace

WavSamples readWavFile(const std::filesystem::path& file, const std::string& shown) {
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
  const int needed =
      SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, static_cast<Uint8>(outChannels), spec.freq);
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
  return {std::move(samples), outChannels, spec.freq};
}

}  // namespace engine
