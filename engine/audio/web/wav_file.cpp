/*
 * Turns a WAV file, read whole into memory, into interleaved 16-bit samples. readWavFile checks
 * the RIFF/WAVE header, walks the chunks for the format and the sample data, refuses formats it
 * cannot convert, and passes each sample through toS16. The chunk pointers point into the byte
 * buffer, so they hold only inside that call. Every refusal goes through fail, which throws, so
 * the code after a check may rely on it.
 */
#include "engine/audio/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace engine {

namespace {

[[noreturn]] void fail(const std::string& shown, const std::string& problem) { throw std::runtime_error(shown + ": " + problem); }

// Built byte by byte because WAV numbers are little-endian and may sit at an unaligned address.
// The top byte is widened to unsigned first, since as an int its shift could reach the sign bit.
uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

// One sample to 16 bits as the desktop's reader converts it: integers keep their top 16 bits,
// 8-bit ones are unsigned, floats are clamped to [-1, 1] and scaled by 32767.
int16_t toS16(const unsigned char* p, int bits, bool isFloat) {
  if (isFloat) {
    float f;
    std::memcpy(&f, p, sizeof f);
    // clamp lets NaN through, and converting NaN to an integer is undefined, so it becomes silence
    // first.
    if (std::isnan(f)) f = 0.0f;
    return static_cast<int16_t>(std::clamp(f, -1.0f, 1.0f) * 32767.0f);
  }
  switch (bits) {
    // Flipping the top bit moves the unsigned midpoint to zero: 0x80 gives 0, 0xFF gives 32512 and
    // 0x00 gives -32768.
    case 8: return static_cast<int16_t>((p[0] ^ 0x80) << 8);
    case 16: return static_cast<int16_t>(le16(p));
    // Skips the low byte; the default case, 32 bits, skips the low two.
    case 24: return static_cast<int16_t>(le16(p + 1));
    default: return static_cast<int16_t>(le16(p + 2));
  }
}

}  // namespace

WavSamples readWavFile(const std::filesystem::path& file, const std::string& shown) {
  std::ifstream in(file, std::ios::binary);
  if (!in) fail(shown, "cannot open the file");
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) fail(shown, "cannot read the file");
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    fail(shown, "not a readable WAV file: no RIFF/WAVE header");

  const unsigned char* fmt = nullptr;
  size_t fmtSize = 0;
  const unsigned char* data = nullptr;
  size_t dataSize = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const size_t size = le32(&bytes[at + 4]);
    const size_t body = at + 8;
    // A truncated last chunk keeps what is there, as the desktop's reader does for the data.
    const size_t available = std::min(size, bytes.size() - body);
    if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
      fmt = &bytes[body];
      fmtSize = available;
    } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
      data = &bytes[body];
      dataSize = available;
      // When the data came first the walk goes on, since the format chunk may still follow.
      if (fmt) break;
    }
    at = body + size + (size & 1);  // chunks are padded to an even length
  }
  if (!fmt || fmtSize < 16) fail(shown, "not a readable WAV file: no format chunk");
  if (!data) fail(shown, "not a readable WAV file: no data chunk");

  uint16_t tag = le16(fmt);
  const int channels = le16(fmt + 2);
  const auto rate = static_cast<int>(le32(fmt + 4));
  const int bits = le16(fmt + 14);
  // A shorter chunk keeps the extensible tag, which the format check below refuses.
  if (tag == kExtensible && fmtSize >= 26) tag = le16(fmt + 24);  // the sub-format's first two bytes
  if (channels < 1 || rate <= 0) fail(shown, "the WAV header has no channels or no sample rate");
  const bool isFloat = tag == kFloat;
  if (!(tag == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !(isFloat && bits == 32))
    fail(shown, "unsupported sample format: format " + std::to_string(tag) + " with " + std::to_string(bits) + " bits");
  if (channels > 2) fail(shown, "unsupported sample format: " + std::to_string(channels) + " channels (this build reads one or two)");

  const size_t width = static_cast<size_t>(bits / 8);
  // Rounds down, so a cut-off last frame is dropped: 10 bytes of 16-bit stereo give 10 / 4 = 2
  // frames, which is 4 samples.
  const size_t frames = dataSize / (width * static_cast<size_t>(channels));
  WavSamples out;
  out.channels = channels;
  out.rate = rate;
  out.samples.resize(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = toS16(data + i * width, bits, isFloat);
  return out;
}

}  // namespace engine
