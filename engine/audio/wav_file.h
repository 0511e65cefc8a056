#pragma once
// Reading a WAV file into 16-bit samples at the file's own rate, one or two channels (more are
// mixed down to stereo): the platform's part of loading a clip. The desktop reads through SDL; the
// web build, which has no SDL, through a PCM reader of its own.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

struct WavSamples {
  std::vector<int16_t> samples;  // interleaved
  int channels = 0;
  int rate = 0;
};

// Throws std::runtime_error("<shown>: <problem>") when the file cannot be read as a WAV file.
WavSamples readWavFile(const std::filesystem::path& file, const std::string& shown);

}  // namespace engine
